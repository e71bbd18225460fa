// The picture preview: one picture of a project list fitted into a window of its own, with
// its name, size in pixels and bytes, and buttons to copy it, show it in the file manager
// and close.
#pragma once

#include "core/file_probe.h"
#include "core/file_workers.h"
#include "core/screens.h"

#include <QImage>
#include <QLocale>
#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;
class TLanguage;

// The picture of the preview: shrunk to fit (aspect kept, never enlarged), centred on
// black; or, without a picture, a short message in its place. The wheel does nothing.
class TFitImageView : public QWidget {
    Q_OBJECT
public:
    explicit TFitImageView(QWidget* parent);
    void SetImage(const QImage& image);
    // No picture; `message` (may be empty) is shown instead.
    void Clear(const QString& message = {});
    const QImage& Image() const { return m_image; }
    const QString& Message() const { return m_message; }
    // Where the picture is drawn in the view; empty without one.
    QRect PictureRect() const;
    // Smooth (linear) scaling when the picture is drawn at another size.
    void SetFastLinearFilter(bool on);
    bool FastLinearFilter() const { return m_linear; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    QImage m_image;
    QString m_message;
    bool m_linear = false;
};

class TfImageViewer : public QWidget {
    Q_OBJECT
public:
    // A modal window over `owner` (the main window), sized to the owner less 20 pixels
    // each way. `language` gives its texts and must outlive the window.
    // Sizes and fonts follow `dpi` (pixels per inch).
    TfImageViewer(QWidget* owner, const TLanguage& language, int dpi = ProgramDpi());
    ~TfImageViewer() override;

    // Previews `fileName`, whose size in bytes the project list gives as `fileSize` (-1:
    // unknown, measured as the picture is read): shows
    // the window centred over its owner (or loads the file into it when it is open) and
    // returns at once. The picture is read off the main thread at the size of the view.
    void ShowFile(const QString& fileName, int64_t fileSize);
    // Sets the captions from the language table when one is loaded.
    void ApplyLanguage();

    const QString& FileName() const { return FFileName; }
    int64_t FileSize() const { return FFileSize; }
    // Upright size of the file's picture as its header gives it; invalid when unknown.
    QSize PictureSize() const { return m_pictureSize; }
    // True from a request until its picture (or failure) is shown.
    bool Loading() const { return m_loading; }

    // "W x H pix     (M MP)     S": the size in pixels, the megapixels with two decimals and
    // the size text (`FileSizeText`, as the list shows it), numbers as `locale` writes them.
    static QString InfoText(int64_t width, int64_t height, int64_t bytes, const QLocale& locale);
    // Why a preview shows no picture, and what the window then says (language texts 54 to
    // 56; the form's own texts without a table).
    enum class Failure { None, Missing, Unreadable, TooLarge };
    QString FailureText(Failure failure) const;

    QWidget* PanelTop = nullptr;
    QLabel* L_FileName = nullptr;
    QLabel* L_ImageSize = nullptr;
    QWidget* PanelButtons = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnExplorer = nullptr;
    QPushButton* btnClose = nullptr;
    TFitImageView* ImageEnView = nullptr;
    QTimer* FilterTimer = nullptr;

Q_SIGNALS:
    // A picture (or the failure to read one) is on the screen.
    void PictureShown();
    // The clipboard holds the picture that btnCopy asked for.
    void Copied();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PlaceLabels();
    // The information line, green or, for a message that nothing can be shown, red; the
    // copy button follows the picture on the screen.
    void ShowInfo(const QString& text, bool isError);
    struct Decoded;
    void FormShow();
    void FilterTimerTimer();
    void btnCopyClick();
    void btnExplorerClick();
    // Reads FFileName on the pool, fitted into `box` (or whole when `box` is invalid).
    void Decode(QSize box, bool forClipboard);
    // Pool thread: reads the picture of `d.file` into `d`.
    static void ReadPicture(Decoded& d);
    void ShowDecoded(const Decoded& d);
    QSize ViewBox() const;

    const TLanguage& m_language;
    int m_dpi;
    QString FFileName;
    int64_t FFileSize = 0;
    uint64_t m_request = 0;  // the newest picture asked for; older answers are dropped
    uint64_t m_fileGen = 0;  // counts the files shown; a copy of an older one is dropped
    bool m_loading = false;
    QSize m_pictureSize;
    Failure m_failure = Failure::None;  // why the view holds no picture; its text follows the language
    QTimer* m_refit = nullptr;  // a larger view asks for a sharper picture, once it settles
    TFileProbe m_files;  // whether the file is there, asked of a worker
    // Reads the pictures; last: no answer reaches the window once its parts go, and a read
    // that hangs on a file server is not waited for.
    TFileWorkers m_pool;
};
