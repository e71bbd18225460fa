// The data module: icons of the player buttons, the file icon list and the built-in
// language tables. Created before the main window, lives until the program ends.
#pragma once

#include "core/string_list.h"
#include "widgets/sys_image_list.h"

#include <QIcon>
#include <QObject>

class TDM : public QObject {
    Q_OBJECT
public:
    // Entries of the player buttons' icon list that the program uses.
    static constexpr int kSoundHigh = 32;
    static constexpr int kSoundOff = 33;
    static constexpr int kPause = 37;
    static constexpr int kPlay = 39;
    static constexpr int kImageEditorCount = 49;

    explicit TDM(QObject* parent = nullptr);

    // Icon `index` of the player buttons' list (24 x 24); a null icon for unused entries.
    QIcon VIL_ImageEditor(int index) const;

    TSysImageList* SysImageListSmall;  // child of this object
    TStringListComponent LangRussian;
    TStringListComponent LangEnglish;
};

// Icon `index` of the player buttons of `dm`; a null icon without a data module.
inline QIcon PlayerIcon(const TDM* dm, int index)
{
    return dm ? dm->VIL_ImageEditor(index) : QIcon();
}
