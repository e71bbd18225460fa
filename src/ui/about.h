// The about window: product name and version, a system report that can be rebuilt, copied
// and saved, and the licence text in the interface's language.
#pragma once

#include "core/product.h"
#include "core/string_list.h"
#include "core/screens.h"
#include "core/workspace.h"
#include "ui/system_report.h"

#include <QDialog>
#include <QTabWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QTextEdit;
class QToolButton;
class QUrl;

// The about window's page control: flat tabs 200 x 25 pixels at 96 pixels per inch, scaled to
// `dpi`, pages without inner margins.
class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr, int dpi = ProgramDpi());
};

// Built anew for every opening (ShowAbout); the report is rebuilt each time it is shown.
// Components carry their names as objectName. `paths` are the folders the report names and
// the report is saved to by default; `language` gives the texts and must outlive the window.
class TfAbout : public QDialog {
    Q_OBJECT
public:
    // Where the report's facts come from (tests give their own); empty: the machine's own.
    using ReportSource = std::function<SystemReportInput()>;

    // Sizes and fonts follow `dpi` (pixels per inch).
    TfAbout(QWidget* owner, TWorkSpacePaths paths, const TLanguage& language, ReportSource source = {},
            int dpi = ProgramDpi());
    ~TfAbout() override;

    // Rebuilds the report from the machine's facts, shown from its first line. A failure to
    // gather or build it is told in a message box; the report widget stays usable.
    void btnGetSysInfoClick();
    // Puts the whole report on the clipboard and gives the report the focus.
    void btnSysInfoCopyClick();
    // Asks for a file (default "MySysInfo.txt" in the work space, overwrite confirmed)
    // and saves the report there; returns at once, the dialog is window-modal.
    void btnSysInfoSaveClick();
    // Writes the report as UTF-8 with a byte-order mark and CR LF line ends, atomically.
    // Shows the file in the file manager afterwards. A failure is told in a message box
    // naming the file and the reason; returns whether the file was written.
    bool SaveReportTo(const QString& fileName);
    // Opens a link of the licence text; only the left button opens anything.
    void RE_LicenseLinkClick(const QUrl& url, Qt::MouseButton button);

    // Puts the caret at the start of `line` (from 0) and then one line up, so a caller passing
    // line 1 sees the edit from its top.
    static void ScrollToLine(QPlainTextEdit* edit, uint16_t line);
    static void ScrollToLine(QTextEdit* edit, uint16_t line);
    // The value of the report's "Installed RAM" line.
    static QString GetInstalledRamText();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    // The centre of the main window's frame (of the primary monitor without one).
    QPoint ownerCentre() const;
    void PCChange(int index);
    void L_HomePageClick();
    void SetLicenseLines(const QStringList& lines);
    void SetHomePageHover(bool hovered);

    QWidget* PanelTop;
    QLabel* L_ProductName;  // objectName "Label1"
    QLabel* L_Version;
    TPageControl* PC;
    QWidget* tsSystemInformation;
    QWidget* PanelSysInfoButtons;  // objectName "Panel11"
    QToolButton* btnGetSysInfo;
    QToolButton* btnSysInfoCopy;
    QToolButton* btnSysInfoSave;
    QPlainTextEdit* RE;
    QWidget* tsLicense;
    QTextBrowser* RE_License;
    QWidget* PanelBottom;
    QLabel* L_HomePage;
    QPushButton* BtnClose;
    TStringListComponent SL_License_EN;
    TStringListComponent SL_License_RU;
    QString m_pressedAnchor;  // link of the licence text under the last mouse press
    TWorkSpacePaths m_paths;
    const TLanguage& m_language;
    ReportSource m_source;
    int m_dpi;
};

// Opens the about window over `mainWindow` (application-modal, freed when closed) and
// returns it; an about window that is already open is raised instead.
TfAbout* ShowAbout(QWidget* mainWindow, const TWorkSpacePaths& paths, const TLanguage& language,
                   int dpi = ProgramDpi());
