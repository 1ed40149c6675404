#pragma once
// Run-time settings. Each comes from the command line ("--api-base URL") or the
// environment ("CORVANE_API_BASE"), the command line winning, with the build's
// value as the default. Nothing is written back: the application keeps no
// settings between runs.
#include <QString>
#include <QStringList>
#include <QUrl>

class Settings {
public:
    static Settings &instance();

    // What reading the command line asks of main(): run, or print text and
    // exit with status (help, version, or an error before any window opens).
    struct CommandLine {
        bool run = true;
        int exitStatus = 0;
        QString output;   // for the standard output (help, version)
        QStringList error;   // lines for the standard error, each holding what was given as it stands
    };
    // Reads the environment, then arguments ("--name value" or "--name=value",
    // --help, --version). The entrance code comes from CORVANE_ENTRANCE_CODE or
    // from the file named by --entrance-code-file, never from an argument.
    CommandLine load(const QStringList &arguments);

    QString apiBase;   // maker's exam service, ends in "/"
    QString loggerUrl;   // maker's logger service, absolute
    QString portalBase;   // maker's portal (result pages), ends in "/"
    QString quarrowBase;   // retail partner's service, no trailing "/"
    QString pelmoraBase;   // recycling partner's service, no trailing "/"
    QString pelmoraDocsBase;   // recycling partner's document host, no trailing "/"
    QString officialWebSite;   // opened before quitting without a machine description
    QString modelLookupUrl;   // platform vendor's product-name page; "%1" = serial's last 4
    QString warrantyUrl;   // platform vendor's coverage page
    QString extraCaFile;   // PEM file with an extra certificate authority to trust
    QString entranceCode;   // secret: never logged, never in the code
    QString profile;   // machine profile name or path for the simulated Mac
    QString resourceDir;   // the bundle's data folder
    QString appVersion;   // CFBundleShortVersionString

    // The value of one setting by its option name ("api-base"), for diagnostics.
    QString value(const QString &option) const;

private:
    Settings();
};
