#pragma once
// The application delegate's side of start-up and shutdown: the launch
// sequence, the version check, the volume check, the Mac check and the
// termination that ends the CPU-load processes.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

class GetSerialPortInfo;
class QNetworkReply;
class QWidget;

class AppLaunch : public QObject {
    Q_OBJECT
public:
    // The longest reply of the version check that is read as a version.
    static constexpr qsizetype MaxVersionChars = 32;
    // How long termination waits for the trace log's last batch.
    static constexpr int FinalLogFlushMs = 3000;
    // How long termination gives exam results still waiting to arrive.
    static constexpr int FinalResultsMs = 5000;
    // How long the alert naming results that did not arrive stays up at a
    // quit from the window, unless the operator closes it first.
    static constexpr int QuitAlertMs = 30000;
    // The last chance's length in this run: FinalResultsMs, or what a test set
    // (0 restores it).
    static int finalResultsMs();
    static void setFinalResultsMsForTesting(int ms);

    static AppLaunch &shared();

    // Runs the launch sequence. The version check answers asynchronously, so
    // this returns early; launchFinished() follows once
    // "QuarrowCheckRecycleAvailability" has been posted (or never, when the
    // machine is not a Mac). mainWindow may be null.
    void applicationDidFinishLaunching(QWidget *mainWindow);
    // True once "QuarrowCheckRecycleAvailability" has been posted in this run;
    // a login page that comes up later starts at once.
    bool hasFinishedLaunching() const { return m_finished; }

    // Checks for a newer version, repeating on the operator's "Retry" until
    // the service answers; done() runs once it has.
    void CheckNewVersion(std::function<void()> done);
    // Sets isInUSB from the disk description of the volume at mountPath.
    static void VolumeInfo(const QString &mountPath);
    // True on a Mac; otherwise uploads the "Not A Mac" exam log, shows the
    // alert and quits.
    bool checkMac(const QString &modelID, const QString &serialNumber);

    // Logs the termination, ends the CPU-load processes this run started (by
    // id), gives the exam results still waiting a last chance, names those
    // that did not arrive (to the operator too after quitFromWindow()) and
    // sends the trace log's last batch; every wait is bounded. From its start
    // no reply opens an alert (an open one closes) or starts the version
    // check. Safe to call twice.
    void applicationWillTerminate();
    // An ordinary quit: termination work, then the platform's quit. During
    // the termination it only closes the open alerts, which the termination
    // under way would otherwise outlast.
    void terminate(int exitStatus = 0);
    // The operator closed the main window: the platform's quit, whose
    // termination tells the operator which results have not arrived.
    void quitFromWindow();

    // Runs a tool with an argument list (never through a shell) and returns
    // its standard output as UTF-8.
    static QString runCommand(const QString &program, const QStringList &arguments);

    // Tests: forget this run's launch.
    void resetForTesting();

signals:
    void launchFinished();

private:
    AppLaunch();
    void continueAfterVersionCheck();
    void versionReplied(QNetworkReply *reply, std::function<void()> done);

    QPointer<QWidget> m_window;
    GetSerialPortInfo *m_thunderboltProbe = nullptr;
    GetSerialPortInfo *m_usbProbe = nullptr;
    bool m_finished = false;
    bool m_running = false;
    bool m_terminated = false;
    bool m_terminating = false;   // inside applicationWillTerminate()
    bool m_fromWindow = false;
};
