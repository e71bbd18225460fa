// D-Bus stand-ins for tests: a session bus of the test's own and a file manager on it that
// records what it is asked.
#pragma once

#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

inline constexpr auto FileManagerService = "org.freedesktop.FileManager1";
inline constexpr auto FileManagerObjectPath = "/org/freedesktop/FileManager1";

// A dbus-daemon of the test's own: nothing on it can be started on demand, so no file
// manager of the machine answers. Start it before the application and point
// DBUS_SESSION_BUS_ADDRESS at it (StartPrivateSessionBus does both).
class PrivateBus {
public:
    bool start();
    ~PrivateBus();
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
};

// Starts `bus` and makes it the session bus of everything started afterwards in this process.
bool StartPrivateSessionBus(PrivateBus& bus);

// Stands in for the desktop's file manager (org.freedesktop.FileManager1).
class FakeFileManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    struct Call {
        QString method;
        QStringList uris;
        QString startupId;
    };
    QList<Call> calls;
    bool answers = true;  // false: takes the calls and never answers

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString& startupId) { record("ShowItems", uris, startupId); }
    void ShowFolders(const QStringList& uris, const QString& startupId) { record("ShowFolders", uris, startupId); }
    void ShowItemProperties(const QStringList& uris, const QString& startupId)
    {
        record("ShowItemProperties", uris, startupId);
    }

private:
    void record(const QString& method, const QStringList& uris, const QString& startupId);
};

}  // namespace testsupport
