/*
 * Builds and runs the About dialog: a header with the product name and version, a tab control with
 * a system report page and a license page, and a bottom bar with the home page link and a Close
 * button. Every size is given at 96 pixels per inch and scaled by the dialog's dpi. Each show made
 * from code runs FormShow, which sets the texts in the current language, builds the report and the
 * linked license text, and selects the system page. Mouse events on the home page label and the
 * license viewport go through eventFilter for hover, click and tooltip handling. ShowAbout raises
 * a visible instance or makes a new application-modal one that frees itself when finished.
 */
#include "ui/about.h"

#include "core/common.h"
#include "core/lang.h"
#include "platform/file_manager.h"
#include "platform/started_programs.h"
#include "widgets/file_dialog.h"
#include "widgets/widget_util.h"
#include "widgets/msgbox.h"

#include <QDir>
#include <QFontMetrics>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// The window's contents at 96 pixels per inch.
constexpr QSize kDesignSize(838, 562);

// Tabs of one fixed size, whatever their captions.
class FixedTabBar : public QTabBar {
public:
    // No eliding, so a caption is never cut; tabSizeHint widens the tab instead.
    FixedTabBar(QWidget* parent, int dpi) : QTabBar(parent), m_dpi(dpi) { setElideMode(Qt::ElideNone); }

protected:
    // 200 x 25 at 96 pixels per inch, wider and higher where a caption needs it.
    QSize tabSizeHint(int index) const override
    {
        // Example at 96 dpi: a caption 190 px wide gives max(200, 190 + 24) = 214; a font 14 px
        // high gives max(25, 22) = 25.
        const QFontMetrics fm(font());
        return {std::max(ScaleByDPI(200, m_dpi), fm.horizontalAdvance(tabText(index)) + ScaleByDPI(24, m_dpi)),
                std::max(ScaleByDPI(25, m_dpi), fm.height() + ScaleByDPI(8, m_dpi))};
    }
    // The minimum equals the hint, so a narrow bar cannot squeeze a tab below its size.
    QSize minimumTabSizeHint(int index) const override { return tabSizeHint(index); }

private:
    int m_dpi;
};

// Switches a widget's painting off for its lifetime and back on at its end, however the
// scope is left.
class UpdatesOff {
public:
    // The earlier state is kept, so a widget whose painting was already off stays off after the
    // destructor.
    explicit UpdatesOff(QWidget* w) : m_widget(w), m_wasEnabled(w->updatesEnabled())
    {
        m_widget->setUpdatesEnabled(false);
    }
    ~UpdatesOff() { m_widget->setUpdatesEnabled(m_wasEnabled); }
    // A copy would restore the state a second time.
    UpdatesOff(const UpdatesOff&) = delete;
    UpdatesOff& operator=(const UpdatesOff&) = delete;

private:
    QWidget* m_widget;
    bool m_wasEnabled;
};

// Geometry is given at 96 dpi as a 22 x 22 square at x 0 and y `top`, then scaled; the icon is
// loaded from ":/icons/<icon>.svg" in the resources.
QToolButton* ImageButton(QWidget* parent, const char* name, const char* icon, int top, const QString& hint, int dpi)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoRaise(true);
    b->setIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(icon))));
    b->setGeometry(ScaleByDPI(QRect(0, top, 22, 22), dpi));
    b->setIconSize(ScaleByDPI(QSize(16, 16), dpi));
    b->setToolTip(hint);
    return b;
}

// QPlainTextEdit and QTextEdit each have moveCursor, textCursor and verticalScrollBar, so one
// template serves both ScrollToLine overloads.
template <class Edit>
void ScrollEditToLine(Edit* edit, uint16_t line)
{
    // Caret to the start of the line, then one line up, as the arrow key would move it.
    edit->moveCursor(QTextCursor::Start);
    for (int i = 0; i < line; ++i)
        edit->moveCursor(QTextCursor::Down);
    edit->moveCursor(QTextCursor::Up);
    // On the first line the document's top margin belongs to the view as well.
    if (edit->textCursor().position() == 0)
        edit->verticalScrollBar()->setValue(edit->verticalScrollBar()->minimum());
}

}  // namespace

// The tab bar is replaced before any tab is added, so every page uses the fixed-size tabs.
TPageControl::TPageControl(QWidget* parent, int dpi) : QTabWidget(parent)
{
    setTabBar(new FixedTabBar(this, dpi));
    setDocumentMode(true);  // flat tabs over a frameless page
}

// The license texts are loaded once per dialog; a non-empty `source` later replaces the gathered
// system report input.
TfAbout::TfAbout(QWidget* owner, TWorkSpacePaths paths, const TLanguage& language, ReportSource source, int dpi)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      SL_License_EN(TStringListComponent::FromResource(QStringLiteral(":/license/License_EN.txt"))),
      SL_License_RU(TStringListComponent::FromResource(QStringLiteral(":/license/License_RU.txt"))),
      m_paths(std::move(paths)),
      m_language(language),
      m_source(std::move(source)),
      m_dpi(dpi)
{
    InitVantreloResources();
    setObjectName(QStringLiteral("fAbout"));
    setWindowTitle(QStringLiteral("About"));
    // Fonts in points, given their pixels at this window's resolution as its sizes are.
    const auto pointFont = [this](const QString& family, int points) {
        return PixelSized(QFont(family, points), m_dpi);
    };
    // Child widgets without a font of their own take this 8-point font.
    setFont(pointFont(QStringLiteral("Tahoma"), 8));
    setSizeGripEnabled(true);
    // Its size at 96 pixels per inch, scaled; never larger than the work area it opens in
    // (with its frame once it shows).
    QSize size = ScaleByDPI(kDesignSize, m_dpi);
    // Without a screen at the owner's centre, the dialog keeps the full scaled design size.
    if (const auto monitor = ScreenAtPoint(ownerCentre()))
        size = size.boundedTo(WorkAreaOf(*monitor).size());
    resize(size);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    PanelTop = new QWidget(this);
    PanelTop->setObjectName(QStringLiteral("PanelTop"));
    PanelTop->setFixedHeight(ScaleByDPI(104, m_dpi));
    auto* top = new QVBoxLayout(PanelTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    L_ProductName = new QLabel(QLatin1String(kProductName), PanelTop);
    L_ProductName->setObjectName(QStringLiteral("Label1"));
    L_ProductName->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont titleFont = pointFont(QStringLiteral("Tahoma"), 36);
    titleFont.setBold(true);
    L_ProductName->setFont(titleFont);
    QPalette titlePalette = L_ProductName->palette();
    // The title is drawn in the palette's link colour.
    titlePalette.setColor(QPalette::WindowText, titlePalette.color(QPalette::Link));
    L_ProductName->setPalette(titlePalette);
    L_Version = new QLabel(PanelTop);
    L_Version->setObjectName(QStringLiteral("L_Version"));
    L_Version->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    L_Version->setFont(pointFont(QStringLiteral("Tahoma"), 12));
    top->addWidget(L_ProductName);
    top->addWidget(L_Version);
    top->addStretch();
    root->addWidget(PanelTop);

    PC = new TPageControl(this, m_dpi);
    PC->setObjectName(QStringLiteral("PC"));
    root->addWidget(PC, 1);

    tsSystemInformation = new QWidget(PC);
    tsSystemInformation->setObjectName(QStringLiteral("tsSystemInformation"));
    auto* page1 = new QHBoxLayout(tsSystemInformation);
    page1->setContentsMargins(0, 0, 0, 0);
    page1->setSpacing(0);
    PanelSysInfoButtons = new QWidget(tsSystemInformation);
    PanelSysInfoButtons->setObjectName(QStringLiteral("Panel11"));
    PanelSysInfoButtons->setFixedWidth(ScaleByDPI(22, m_dpi));
    // The refresh button has no hint, as its text is empty.
    btnGetSysInfo = ImageButton(PanelSysInfoButtons, "btnGetSysInfo", "sysinfo-refresh", 3, QString(), m_dpi);
    btnSysInfoCopy = ImageButton(PanelSysInfoButtons, "btnSysInfoCopy", "sysinfo-copy", 27, QStringLiteral("Copy to clipboard"), m_dpi);
    btnSysInfoSave = ImageButton(PanelSysInfoButtons, "btnSysInfoSave", "sysinfo-save", 49, QStringLiteral("Save to file ..."), m_dpi);
    RE = new QPlainTextEdit(tsSystemInformation);
    RE->setObjectName(QStringLiteral("RE"));
    RE->setFrameShape(QFrame::NoFrame);
    RE->setReadOnly(true);
    // Read-only but selectable, so btnSysInfoCopyClick can select all and copy.
    RE->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    RE->setLineWrapMode(QPlainTextEdit::NoWrap);
    RE->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RE->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont mono = pointFont(QStringLiteral("Courier New"), 8);
    mono.setStyleHint(QFont::TypeWriter);
    mono.setFixedPitch(true);
    RE->setFont(mono);
    RE->document()->setDocumentMargin(ScaleByDPI(5, m_dpi));
    page1->addWidget(PanelSysInfoButtons);
    page1->addWidget(RE, 1);
    // Tab captions stay empty until FormShow sets them in the current language.
    PC->addTab(tsSystemInformation, QString());

    tsLicense = new QWidget(PC);
    tsLicense->setObjectName(QStringLiteral("tsLicense"));
    auto* page2 = new QVBoxLayout(tsLicense);
    page2->setContentsMargins(0, 0, 0, 0);
    RE_License = new QTextBrowser(tsLicense);
    RE_License->setObjectName(QStringLiteral("RE_License"));
    RE_License->setFrameShape(QFrame::NoFrame);
    RE_License->setOpenLinks(false);  // links open through RE_LicenseLinkClick only
    RE_License->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RE_License->setFont(pointFont(QStringLiteral("Tahoma"), 9));
    // Mouse and tooltip events of a QTextBrowser reach its viewport, so the filter sits there.
    RE_License->viewport()->installEventFilter(this);
    page2->addWidget(RE_License);
    PC->addTab(tsLicense, QString());

    PanelBottom = new QWidget(this);
    PanelBottom->setObjectName(QStringLiteral("PanelBottom"));
    PanelBottom->setFixedHeight(ScaleByDPI(30, m_dpi));
    auto* bottom = new QHBoxLayout(PanelBottom);
    bottom->setContentsMargins(ScaleByDPI(QMargins(43, 3, 8, 3), m_dpi));
    L_HomePage = new QLabel(PanelBottom);
    L_HomePage->setObjectName(QStringLiteral("L_HomePage"));
    L_HomePage->setAlignment(Qt::AlignCenter);
    L_HomePage->setCursor(Qt::PointingHandCursor);
    L_HomePage->setFont(pointFont(QStringLiteral("Tahoma"), 10));
    QPalette linkPalette = L_HomePage->palette();
    linkPalette.setColor(QPalette::WindowText, linkPalette.color(QPalette::Link));
    L_HomePage->setPalette(linkPalette);
    // QLabel has no click or hover signal; eventFilter supplies both.
    L_HomePage->installEventFilter(this);
    BtnClose = new QPushButton(PanelBottom);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setFixedSize(ScaleByDPI(QSize(100, 24), m_dpi));
    // Not made the default button on focus, so Enter does not press Close.
    BtnClose->setAutoDefault(false);
    bottom->addWidget(L_HomePage, 0, Qt::AlignVCenter);
    bottom->addStretch();
    bottom->addWidget(BtnClose, 0, Qt::AlignTop);
    root->addWidget(PanelBottom);

    connect(btnGetSysInfo, &QToolButton::clicked, this, &TfAbout::btnGetSysInfoClick);
    connect(btnSysInfoCopy, &QToolButton::clicked, this, &TfAbout::btnSysInfoCopyClick);
    connect(btnSysInfoSave, &QToolButton::clicked, this, &TfAbout::btnSysInfoSaveClick);
    connect(PC, &QTabWidget::currentChanged, this, &TfAbout::PCChange);
    // QWidget::close on a dialog rejects it, which emits finished(); ShowAbout relies on that to
    // free the dialog.
    connect(BtnClose, &QPushButton::clicked, this, &QWidget::close);
    // Esc closes from whichever component has the focus.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setObjectName(QStringLiteral("FormKeyDown"));
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

TfAbout::~TfAbout() = default;

void TfAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shows from the window system skip the re-centring and the refill; only show() from code runs
    // them.
    if (event->spontaneous())
        return;
    // Centred on the main window, its frame within the work area there.
    const QPoint centre = ownerCentre();
    if (const auto monitor = ScreenAtPoint(centre))
        PlaceFramed(this, ScaleByDPI(kDesignSize, m_dpi), centre, WorkAreaOf(*monitor));
    FormShow();
}

// The centre of the owner's top-level frame, else the primary screen's centre, else (0, 0) with no
// screen.
QPoint TfAbout::ownerCentre() const
{
    if (QWidget* owner = parentWidget())
        return FrameOnScreen(owner->window()).center();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().center() : QPoint();
}

void TfAbout::FormShow()
{
    setWindowTitle(m_language.Text(LangText::About));
    BtnClose->setText(m_language.Text(LangText::Close));
    {
        // Pages set from code do not count as the user's page change.
        const QSignalBlocker quiet(PC);
        PC->setCurrentWidget(tsSystemInformation);
    }
    L_Version->setText(VersionCaption());
    PC->setTabText(PC->indexOf(tsLicense), m_language.Text(LangText::LicenseTab));
    PC->setTabText(PC->indexOf(tsSystemInformation), m_language.Text(LangText::SystemInformationTab));
    RE_License->clear();
    // Russian is chosen when the File menu text is the Russian word; this picks both the home page
    // and the license text.
    const bool russian = m_language.Text(LangText::MenuFile) == QStringLiteral("Файл");
    const QString site = QLatin1String(russian ? kHomePageRussian : kHomePageInternational);
    L_HomePage->setText(site);
    L_HomePage->setToolTip(site);
    SetLicenseLines(russian ? SL_License_RU.StrList : SL_License_EN.StrList);
    // Rebuilds the report on every show, so it reflects the system at that moment.
    btnGetSysInfoClick();
    ScrollToLine(RE_License, 1);
    ScrollToLine(RE, 1);
    // The license page is made current once and then the system page, with currentChanged blocked,
    // so PCChange runs for neither.
    const QSignalBlocker quiet(PC);
    PC->setCurrentWidget(tsLicense);
    PC->setCurrentWidget(tsSystemInformation);
}

// The report comes from m_source when set, otherwise from the paths, the monitor list and the
// language. Any exception leaves RE empty and is reported by a queued warning.
void TfAbout::btnGetSysInfoClick()
{
    QString failure;
    {
        // The scope ends before ScrollToLine, so painting is back on when the view scrolls.
        const UpdatesOff bracket(RE);
        RE->clear();
        try {
            const SystemReportInput in =
                m_source ? m_source() : GatherSystemReportInput(m_paths, ReadMonitorList(), m_language);
            RE->setPlainText(BuildSystemReport(in).join(QLatin1Char('\n')));
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = QStringLiteral("unknown error");
        }
    }
    ScrollToLine(RE, 1);
    RE->setFocus();
    if (!failure.isEmpty()) {
        // Told once the window stands; the handler itself does not wait for the answer.
        QMetaObject::invokeMethod(
            this, [this, failure] { ShowWarning(this, QStringLiteral("The system report could not be built:\n") + failure); },
            Qt::QueuedConnection);
    }
}

void TfAbout::btnSysInfoCopyClick()
{
    RE->selectAll();
    RE->copy();
    RE->setFocus();
}

void TfAbout::btnSysInfoSaveClick()
{
    auto* dialog = new QFileDialog(this);  // freed when it closes
    dialog->setObjectName(QStringLiteral("SaveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("Text (*.txt)"));
    dialog->setDefaultSuffix(QStringLiteral("txt"));
    // Opens in the workspace folder with "MySysInfo" proposed; the default suffix makes it
    // MySysInfo.txt.
    dialog->setDirectory(m_paths.Program_WorkSpace);
    dialog->selectFile(QStringLiteral("MySysInfo"));
    TidyFileDialog(dialog);
    // open() does not block; saving happens only when a file is chosen.
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& file) { SaveReportTo(file); });
    dialog->open();
}

// Writes UTF-8 with a byte order mark and CRLF after every line: "a\nb" becomes the mark, then
// "a\r\nb\r\n". Empty text gives a file holding only the mark. QSaveFile writes to a temporary
// file, so a failed write leaves any existing file unchanged; it returns false after the warning.
bool TfAbout::SaveReportTo(const QString& fileName)
{
    QByteArray data("\xEF\xBB\xBF");
    const QString text = RE->toPlainText();
    if (!text.isEmpty())
        for (const QString& line : text.split(QLatin1Char('\n')))
            data += line.toUtf8() + "\r\n";
    QSaveFile file(fileName);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(data) == data.size() && file.commit();
    if (!written) {
        ShowWarning(this, QStringLiteral("The system report could not be saved to\n%1\n\n%2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
        return false;
    }
    // The file manager is asked only when the file really exists after the commit.
    if (QFileInfo(fileName).isFile()) {
        // Where nothing can show the file, the operator is told where it is.
        ShowFileInFileManager(
            fileName, TellWhenNothingShows(this, fileName, m_language,
                                           m_language.TextOr(LangText::SystemReportSaved,
                                                             QStringLiteral("Отчёт о системе сохранён в файл:"))));
    }
    return true;
}

// Each page change puts the caret on the first line of that page's text and gives it the focus.
void TfAbout::PCChange(int index)
{
    if (PC->widget(index) == tsSystemInformation) {
        ScrollToLine(RE, 1);
        RE->setFocus();
    } else if (PC->widget(index) == tsLicense) {
        ScrollToLine(RE_License, 1);
        RE_License->setFocus();
    }
}

void TfAbout::L_HomePageClick()
{
    // The address is the tooltip, which FormShow sets to the same site as the caption.
    OpenWithDesktop(QUrl(L_HomePage->toolTip()));
}

void TfAbout::RE_LicenseLinkClick(const QUrl& url, Qt::MouseButton button)
{
    // Only left clicks on valid URLs act. Local paths open in the file manager as a folder or a
    // file; any other URL goes to the desktop handler.
    if (button != Qt::LeftButton || !url.isValid())
        return;
    if (url.isLocalFile()) {
        const QString path = url.toLocalFile();
        if (QFileInfo(path).isDir())
            ShowFolderInFileManager(path);
        else
            ShowFileInFileManager(path);
        return;
    }
    OpenWithDesktop(url);
}

void TfAbout::ScrollToLine(QPlainTextEdit* edit, uint16_t line)
{
    ScrollEditToLine(edit, line);
}

void TfAbout::ScrollToLine(QTextEdit* edit, uint16_t line)
{
    ScrollEditToLine(edit, line);
}

QString TfAbout::GetInstalledRamText()
{
    return InstalledRamText(InstalledRamBytes());
}

void TfAbout::SetLicenseLines(const QStringList& lines)
{
    // Plain lines; web addresses in them become links.
    static const QRegularExpression address(QStringLiteral("(?:https?://|www\\.)[^\\s<>\"«»]+"));
    static const QRegularExpression trailing(QStringLiteral("[.,;:!?)\\]]+$"));
    RE_License->clear();
    QTextCursor cursor(RE_License->document());
    const QTextCharFormat plain;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Blocks are inserted only between lines, so n lines give n blocks with no empty block at
        // the end.
        if (i > 0)
            cursor.insertBlock();
        const QString& line = lines[i];
        qsizetype done = 0;
        for (auto it = address.globalMatch(line); it.hasNext();) {
            const auto m = it.next();
            QString url = m.captured();
            url.remove(trailing);
            cursor.insertText(line.mid(done, m.capturedStart() - done), plain);
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(url.startsWith(QLatin1String("www.")) ? QStringLiteral("http://") + url : url);
            link.setForeground(RE_License->palette().color(QPalette::Link));
            link.setFontUnderline(true);
            cursor.insertText(url, link);
            done = m.capturedStart() + url.size();
        }
        cursor.insertText(line.mid(done), plain);
    }
    QTextFrameFormat frame = RE_License->document()->rootFrame()->frameFormat();
    // These margins are in document units and are not scaled by dpi.
    frame.setLeftMargin(10);
    frame.setRightMargin(10);
    RE_License->document()->rootFrame()->setFrameFormat(frame);
}

void TfAbout::SetHomePageHover(bool hovered)
{
    // Bold and underline mark the link while the mouse is over it.
    QFont f = L_HomePage->font();
    f.setBold(hovered);
    f.setUnderline(hovered);
    L_HomePage->setFont(f);
}

// Only a tooltip on the license viewport is consumed (returns true); every other event also goes
// on to QDialog.
bool TfAbout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == L_HomePage) {
        switch (event->type()) {
        case QEvent::Enter:
            SetHomePageHover(true);
            break;
        case QEvent::Leave:
            SetHomePageHover(false);
            break;
        case QEvent::MouseButtonRelease: {
            const auto* me = static_cast<QMouseEvent*>(event);
            // A release outside the label cancels the click, so dragging off it does nothing.
            if (me->button() == Qt::LeftButton && L_HomePage->rect().contains(me->position().toPoint()))
                L_HomePageClick();
            break;
        }
        default:
            break;
        }
    } else if (watched == RE_License->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            // A link counts as clicked when the button goes down and up on it.
            const auto* me = static_cast<QMouseEvent*>(event);
            const QString anchor = RE_License->anchorAt(me->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress) {
                // The press stores the anchor under the mouse, empty or not. The release fires
                // only on the same non-empty anchor, so pressing on one link and releasing on
                // another does nothing.
                m_pressedAnchor = anchor;
            } else if (!anchor.isEmpty() && anchor == m_pressedAnchor) {
                m_pressedAnchor.clear();
                RE_LicenseLinkClick(QUrl(anchor), me->button());
            }
            break;
        }
        case QEvent::ToolTip: {
            // The address under the mouse is the link's hint.
            const auto* he = static_cast<QHelpEvent*>(event);
            const QString anchor = RE_License->anchorAt(he->pos());
            if (anchor.isEmpty())
                QToolTip::hideText();
            else
                QToolTip::showText(he->globalPos(), anchor, RE_License->viewport());
            return true;
        }
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

TfAbout* ShowAbout(QWidget* mainWindow, const TWorkSpacePaths& paths, const TLanguage& language, int dpi)
{
    // Without a main window the search is skipped, and each call makes a new dialog with no
    // parent.
    if (mainWindow) {
        // A closed window that waits to be freed does not count.
        for (TfAbout* open : mainWindow->findChildren<TfAbout*>(QString(), Qt::FindDirectChildrenOnly))
            if (open->isVisible()) {
                open->raise();
                open->activateWindow();
                return open;
            }
    }
    // An empty source makes btnGetSysInfoClick gather the report from `paths`.
    auto* about = new TfAbout(mainWindow, paths, language, {}, dpi);  // a child of the main window until it closes
    // Every way of closing (Esc, the button, the title bar) ends in finished().
    QObject::connect(about, &QDialog::finished, about, &QObject::deleteLater);
    // Application-modal: the other windows take no input while it is open.
    about->setWindowModality(Qt::ApplicationModal);
    about->show();
    return about;
}
