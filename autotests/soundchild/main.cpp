// corvane_soundchild RESOURCE_DIR
// Another Corvane process on the same sound server: the simulated Mac's
// sound, a healthy MacBook Pro, plays each sound file named on a line of the
// input ("<file> <pan>") and says "played" (or "failed") when it has played
// out. It says "ready" once sound is usable, and ends when its input closes.
#include "platform/sim/MachineProfile.h"
#include "platform/sim/SimAudio.h"
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <cstdio>
#include <list>
#include <memory>
#include <unistd.h>

namespace {
void say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}
}   // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) return 2;
    MachineProfile::configure(QString::fromLocal8Bit(argv[1]), QStringLiteral("macbookpro-intel-touchbar"));
    SimAudioOutput out;
    std::list<std::unique_ptr<AudioPlayback>> playing;
    QByteArray input;
    QSocketNotifier lines(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&lines, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            lines.setEnabled(false);
            app.quit();
            return;
        }
        input.append(buffer, qsizetype(n));
        for (qsizetype end; (end = input.indexOf('\n')) >= 0; input.remove(0, end + 1)) {
            const QList<QByteArray> words = input.left(end).trimmed().split(' ');
            QFile file(QString::fromLocal8Bit(words.value(0)));
            if (!file.open(QIODevice::ReadOnly)) {
                say("failed");
                continue;
            }
            auto p = out.play(
                file.readAll(), words.value(1).toFloat(), &app, [] { say("played"); }, [] { say("failed"); });
            if (p) playing.push_back(std::move(p));
            else say("failed");
        }
    });
    out.whenUsable(&app, [](bool usable) { say(usable ? "ready" : "unusable"); });
    const int status = app.exec();
    playing.clear();
    return status;
}
