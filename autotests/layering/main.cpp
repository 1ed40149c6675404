// Built from corvane_platform alone: the simulated Mac chosen the way the
// application chooses it, answering without any layer above the platform.
#include "platform/sim/SimPlatform.h"
#include "platform/Sysctl.h"
#include "CorvanePaths.h"
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Platform::useSimulated({QStringLiteral("macbookpro-intel-touchbar"), QStringLiteral(CORVANE_SOURCE_RESOURCE_DIR)});
    const auto model = Platform::sysctl().string(QStringLiteral("hw.model"));
    if (!model || model->isEmpty()) {
        std::fprintf(stderr, "the simulated Mac gave no hw.model\n");
        return 1;
    }
    return 0;
}
