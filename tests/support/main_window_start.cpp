/*
 * Drives the real main window from tests. It writes and reads the work space settings file, shows
 * the window and waits until it is ready, and runs the event loop under a time limit.
 */
#include "support/main_window_start.h"

#include "core/common.h"
#include "core/screens.h"
#include "support/testsupport.h"
#include "ui/main_window.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

namespace testsupport {

bool WriteSettingsFile(const TWorkSpacePaths& paths, const QByteArray& text)
{
    QFile f(paths.Program_WorkSpaceSettingsFN);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

std::unique_ptr<TfMain> StartMainWindow(const TWorkSpacePaths& paths, TDM* dm, TLanguage& language,
                                        TfMonitorScreen::GrabberFactory grabbers, int ms)
{
    auto w = std::make_unique<TfMain>(paths, dm, language, std::move(grabbers));
    w->show();
    // Ready means FReady is set and the window holds one set per screen that ScreenCount reports;
    // on a timeout the window is destroyed as `w` goes out of scope.
    if (!waitUntil([&] { return w->FReady && w->SetCount() == ScreenCount(); }, ms))
        return nullptr;
    return w;
}

int ExecAtMost(int ms, bool* timedOut)
{
    QTimer guard;
    guard.setSingleShot(true);
    *timedOut = false;
    QObject::connect(&guard, &QTimer::timeout, [timedOut] {
        *timedOut = true;
        QCoreApplication::exit(1);
    });
    guard.start(ms);
    return QCoreApplication::exec();
}

nlohmann::ordered_json ReadSettingsFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray bytes = f.readAll();
    // The byte-order mark is cut before parsing. Parsing with exceptions off yields a discarded
    // value for bad JSON, which is returned as null.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    auto doc = nlohmann::ordered_json::parse(bytes.toStdString(), nullptr, false);
    return doc.is_discarded() ? nullptr : doc;
}

}  // namespace testsupport
