/*
 * Starts a dbus-daemon of the test's own from a config written into a temporary folder, reads the
 * address the daemon prints, and makes that address the session bus through
 * DBUS_SESSION_BUS_ADDRESS. The destructor stops the daemon. address() means something only after
 * start has succeeded. The fake file manager appends each call it gets, and when it is set not to
 * answer it marks the reply as delayed, so the caller is left waiting.
 */
#include "support/private_bus.h"

#include <QFile>

namespace testsupport {

bool PrivateBus::start()
{
    // A temporary folder that could not be made leaves nowhere for the config or the bus socket.
    if (!m_dir.isValid())
        return false;
    const QString config = m_dir.filePath("bus.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // The bus listens in the temporary folder; its path is HTML-escaped because it sits inside
    // XML. Any client may own any name and send anywhere, and no service folder is named, so
    // nothing is started on demand.
    f.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:dir=%1</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n")
                .arg(m_dir.path().toHtmlEscaped())
                .toUtf8());
    f.close();
    // --print-address=1 writes the bus address to standard output as the line read below. --nofork
    // keeps the daemon as this QProcess's own child, so terminate reaches it.
    m_daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address=1"});
    if (!m_daemon.waitForStarted(10000))
        return false;
    // Waits up to 10 s for each read until a whole line is there; a daemon that says nothing in
    // that time makes start fail.
    while (!m_daemon.canReadLine()) {
        if (!m_daemon.waitForReadyRead(10000))
            return false;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return !m_address.isEmpty();
}

PrivateBus::~PrivateBus()
{
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

bool StartPrivateSessionBus(PrivateBus& bus)
{
    if (!bus.start())
        return false;
    // Set only after the bus is up, so a failed start leaves the environment as it was.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    return true;
}

void FakeFileManager::record(const QString& method, const QStringList& uris, const QString& startupId)
{
    calls.append({method, uris, startupId});
    // setDelayedReply keeps QtDBus from sending the slot's empty reply, so the caller gets no
    // answer; it is called from inside the D-Bus slot, where the call is current.
    if (!answers)
        setDelayedReply(true);
}

}  // namespace testsupport
