// settings.json: everything that survives a restart, kept as one JSON document.
#pragma once

#include "core/common.h"
#include "core/json_members.h"
#include "core/lang.h"
#include "core/project_options.h"

#include <QRect>
#include <QString>

#include <nlohmann/json.hpp>
#include <functional>
#include <optional>
#include <vector>

// What the settings need of the main window.
class ISettingsMainWindow {
public:
    struct State {
        QRect bounds;  // left, top, width, height as kept for the window
        int panelLiveViewH = 0;  // height of the top/bottom live-view panel
        int panelLiveViewV = 0;  // width of the left/right live-view panel
    };
    virtual ~ISettingsMainWindow() = default;
    virtual State SettingsState() const = 0;
    virtual void ApplySettingsState(const State& state) = 0;
    virtual bool SettingsMaximized() const = 0;
    // The name of the interface's language, saved under "Language".
    virtual QString SettingsLanguage() const = 0;
    // A problem with the settings file that the user must hear about.
    virtual void ShowSettingsProblem(const QString& text) = 0;
};

// What the settings need of one project editor.
class ISettingsProjectEditor {
public:
    using Options = TProjectOptionsData;
    virtual ~ISettingsProjectEditor() = default;
    virtual QString MonitorKey() const = 0;
    virtual Options ProjectOptions() const = 0;
    virtual void ClearFiles() = 0;
    virtual void AppendFile(const TFilesData& data, bool checked) = 0;
    virtual int FileCount() const = 0;
    virtual const TFilesData& FileAt(int index) const = 0;
    virtual bool FileChecked(int index) const = 0;
    // Focuses and selects the first entry (called only when the list is not empty).
    virtual void FocusFirstFile() = 0;
};

// What a save writes, taken from the windows on the main thread (TSettings::TakeSnapshot);
// the document is built from it and written on any thread (TSettings::WriteSnapshot).
struct TSettingsSnapshot {
    // What the file keeps of a list entry.
    struct File {
        QString name;  // shared with the entry, not copied
        int32_t type = 0;
        bool selectedForShow = false;
        int32_t pauseTime = 0;
        bool checked = false;
    };
    struct Project {
        std::string key;  // the document's member, "Project_<monitor>"
        TProjectOptionsData options;
        std::vector<File> files;
    };
    nlohmann::ordered_json mainWindow;
    std::vector<Project> projects;
    // Projects of monitors that have no editor now, as the current document holds them.
    nlohmann::ordered_json kept;
};

// What a save came to: the file written; nothing written, as another copy holds the settings
// now (`holder`: the computer its lock names, empty where no lock names one); or failed
// (`error`: the system's reason, "No space left on device" for a full disk).
struct TSaveResult {
    enum Outcome { Written, HeldByAnother, Failed };
    Outcome outcome = Failed;
    QString holder;
    QString error;
    explicit operator bool() const { return outcome == Written; }
};

// What one LoadSettings call reads of the file: at start-up first the main window's values,
// once the window sets exist the projects.
enum class TSettingsPart { MainWindow, Projects };

class TSettings {
public:
    using Json = nlohmann::ordered_json;
    // Asked on the writing thread right before a save replaces the settings file: whether
    // this copy still holds the file's lock. False keeps the file as it is, and names in
    // `holder` the computer whose copy holds it now (empty where its lock names none).
    using LockCheck = std::function<bool(QString& holder)>;

    // Deepest nesting of objects and arrays a settings file may have (the top object is 1).
    static constexpr int kMaxDepth = 64;

    // `language`, when given, gives the problems the settings file causes in its texts; it
    // outlives the object.
    explicit TSettings(const TLanguage* language = nullptr);
    virtual ~TSettings();

    // MainWindow: the main window's values; Projects: the project editors' file lists (in tab
    // order). The MainWindow part first removes what an interrupted save left beside the file
    // (RemoveSaveLeftovers). A missing file changes nothing. A Projects load that follows
    // a MainWindow load of the same file, unchanged (byte for byte) since, does not parse it
    // again but uses the document the MainWindow load parsed. A file that cannot be read (a folder, FIFO or
    // device is refused without being opened), cannot be parsed or holds no JSON object keeps
    // the current document; a bad file is copied aside to <file>.bad and the user is told
    // once, naming the file and what is wrong with it. A top-level member (a project) nested
    // deeper than kMaxDepth is set aside alone: the others load, the file is copied to
    // <file>.bad and the user is told which.
    void LoadSettings(const QString& fileName, TSettingsPart part, ISettingsMainWindow* mainWindow,
                      const std::vector<ISettingsProjectEditor*>& editors = {});
    // Writes the whole state atomically; the old file stays whole on failure. Projects of
    // monitors that have no editor now are carried over from the current document.
    // Right before the file is replaced, the save asks the lock check and reads the file: one
    // that holds neither what this object last read nor what it last wrote there (another
    // copy wrote it meanwhile) is left as it is, as is the file of a copy whose lock another
    // holds (HeldByAnother). A file that is gone (with its folder, made again) is no other
    // copy's.
    TSaveResult SaveSettings(const QString& fileName, const ISettingsMainWindow& mainWindow,
                             const std::vector<ISettingsProjectEditor*>& editors);
    // SaveSettings in three steps, so that the disk is not waited for on the main thread:
    // what to write (main thread), the writing (any thread, one save at a time; it touches
    // nothing of this object but the write itself and what it knows of the file), and the
    // written document made the current one (main thread, after a write that succeeded).
    TSettingsSnapshot TakeSnapshot(const ISettingsMainWindow& mainWindow,
                                   const std::vector<ISettingsProjectEditor*>& editors) const;
    TSaveResult WriteSnapshot(const QString& fileName, const TSettingsSnapshot& snapshot, Json& doc);
    void Adopt(Json doc);
    // Set once, before the first save.
    void SetLockCheck(LockCheck check) { m_lockCheck = std::move(check); }

    // The options kept for the monitor `monitorKey`; what the document does not hold keeps
    // the value of `defaults`.
    TProjectOptionsData ProjectOptionsOf(const QString& monitorKey, const TProjectOptionsData& defaults) const;

    Json& FJSON() { return m_json; }
    const Json& FJSON() const { return m_json; }

    bool FMaximized = false;
    // "Language" as the file gives it; "English" when the file has none.
    QString FLanguage = QStringLiteral("English");
    bool FShowMonitorsViewer = true;
    int FShowMonitorsPlace = 2;

    // Bytes of the settings file for a document: UTF-8 with byte-order mark, CR LF line ends.
    static QByteArray SettingsText(const Json& doc);
    // Removes the temporary files that a save of `fileName` (or of its .bad copy) leaves when
    // the program is killed during it on a file system without unnamed temporary files:
    // regular files named <file>.XXXXXX (X an ASCII letter) that are empty or begin as this
    // program's settings text, and <file>.bad.XXXXXX. Nothing else is touched. Returns how
    // many were removed.
    static int RemoveSaveLeftovers(const QString& fileName);

protected:
    // Writes up to `size` bytes to `fd` as write(2) does (-1 with errno on failure): the one
    // place where a save puts bytes on the disk.
    virtual qint64 writeSome(int fd, const char* data, qint64 size);

private:
    // The file the last MainWindow load read, kept for the Projects load that follows it.
    struct Source {
        QString fileName;
        QByteArray bytes;
        bool damaged = false;
    };

    bool readBytes(const QString& fileName, QByteArray& bytes, QString& problem);
    // False for a file that cannot be used at all; true with a `problem` to tell when only
    // some of its top-level members were set aside (nested too deep).
    bool parseDocument(const QString& fileName, const QByteArray& bytes, Json& out, QString& problem);
    // Copies a file that is not loaded whole to <file>.bad and says so at the end of
    // `problem`; false when `problem` was told (and the file copied) already.
    bool keepCopy(const QString& fileName, const QByteArray& bytes, QString& problem);
    // Replaces the file by `bytes`; `guarded`: only while it is still this copy's (SaveSettings).
    TSaveResult writeFile(const QString& fileName, const QByteArray& bytes, bool guarded);
    // The file holds what this object last read or wrote there, or is gone.
    bool stillAsKnown(const QString& fileName);
    void loadMainWindow(ISettingsMainWindow* mainWindow);
    void loadProjects(const std::vector<ISettingsProjectEditor*>& editors);
    void tellOnce(ISettingsMainWindow* mainWindow, const QString& text);

    Json m_json;
    QString textOf(int number, const QString& english) const;

    const TLanguage* m_language = nullptr;
    LockCheck m_lockCheck;
    // A hash of the settings file as this object last read or wrote it; none before either.
    std::optional<QByteArray> m_known;
    QString m_reported;  // the last problem told, so a second load does not repeat it
    std::optional<Source> m_source;
};
