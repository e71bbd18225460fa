/*
 * Sets up the data module: a child file icon list, two language tables read from resources, and
 * player-button icons built from SVG files in the resources.
 */
#include "widgets/data_module.h"


TDM::TDM(QObject* parent)
    : QObject(parent),
      SysImageListSmall(new TSysImageList(this)),
      LangRussian(TStringListComponent::FromResource(QStringLiteral(":/lang/LangRussian.json"))),
      LangEnglish(TStringListComponent::FromResource(QStringLiteral(":/lang/LangEnglish.json")))
{
    setObjectName(QStringLiteral("DM"));
    SysImageListSmall->setObjectName(QStringLiteral("SysImageListSmall"));
}

QIcon TDM::VIL_ImageEditor(int index) const
{
    const char* file = nullptr;
    switch (index) {
    case kSoundHigh: file = "sound-high"; break;
    case kSoundOff: file = "sound-off"; break;
    case kPause: file = "pause-solid"; break;
    case kPlay: file = "play-solid"; break;
    // Every other index, such as 34 or kImageEditorCount, yields a null icon without touching the
    // resources.
    default: return {};
    }
    InitVantreloResources();
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(file)));
}
