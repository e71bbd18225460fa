#include "support/main_window_start.h"

#include "core/common.h"
#include "core/screens.h"
#include "support/testsupport.h"
#include "ui/main_window.h"

#include <QFile>

namespace testsupport {

bool WriteSettingsFile(const QByteArray& text)
{
    QFile f(Program_WorkSpaceSettingsFN);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

std::unique_ptr<TfMain> StartMainWindow(int ms)
{
    auto w = std::make_unique<TfMain>();
    w->show();
    if (!waitUntil([&] { return w->FReady && w->SetCount() == ScreenCount(); }, ms))
        return nullptr;
    return w;
}

}  // namespace testsupport
