// The output readers against every captured sample they apply to.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include "hardware/getDiskInfo.h"
#include "hardware/getInfo.h"
#include "platform/sim/OutputParsers.h"
#include "CorvanePaths.h"

namespace {
const QString kSamples = qEnvironmentVariable("CORVANE_REAL_SAMPLES", QStringLiteral(CORVANE_REAL_SAMPLES_DIR));

// Returns an empty array when the file cannot be opened, so a missing sample reaches the parser as
// empty input instead of stopping the test here.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}   // namespace

TEST(PlatformParsers, EveryCapturedSampleReads)
{
    // With no samples directory the test is skipped rather than failed, so a machine without the
    // captured outputs still passes.
    if (!QDir(kSamples).exists()) GTEST_SKIP() << "no captured samples on this machine";
    int sysctlFiles = 0, smartFiles = 0, diskutilFiles = 0, displayFiles = 0;
    for (const QString &f : QDir(kSamples + "/sysctl").entryList(QDir::Files)) {
        SCOPED_TRACE(qPrintable(f));
        const auto values = OutputParsers::parseSysctl(read(kSamples + "/sysctl/" + f));
        EXPECT_FALSE(values.isEmpty());
        // Every parsed key must contain a dot, the shape of a sysctl name such as hw.model.
        for (auto it = values.begin(); it != values.end(); ++it) EXPECT_TRUE(it.key().contains('.'));
        ++sysctlFiles;
    }
    for (const QString &f : QDir(kSamples + "/disk").entryList({"smartctl*"}, QDir::Files)) {
        SCOPED_TRACE(qPrintable(f));
        const auto r = OutputParsers::parseSmartctl(read(kSamples + "/disk/" + f));
        // Files named with ERROR carry no report, so neither status may be set; every other
        // smartctl sample must yield a critical warning, a self-test status or a model name.
        if (f.contains("ERROR")) EXPECT_FALSE(r.criticalWarning || r.selfTestExecutionStatus);   // no data at all
        else EXPECT_TRUE(r.criticalWarning || r.selfTestExecutionStatus || !r.model.isEmpty());
        ++smartFiles;
    }
    for (const QString &f : QDir(kSamples + "/disk").entryList({"diskutil*"}, QDir::Files)) {
        SCOPED_TRACE(qPrintable(f));
        const QString text = QString::fromUtf8(read(kSamples + "/disk/" + f));
        QStringList sizeLines;
        // Only the Disk Size and Total Size lines are passed on, so diskUtilityCapacity is tested
        // on just the capacity lines and not on the whole diskutil output.
        for (const QString &l : text.split('\n'))
            if (l.contains("Disk Size") || l.contains("Total Size")) sizeLines << l;
        const auto gb = getDiskInfo::diskUtilityCapacity(sizeLines.join('\n'));
        ASSERT_TRUE(gb.has_value());
        EXPECT_GT(gb->toDouble(), 100.0);
        ++diskutilFiles;
    }
    for (const QString &f : QDir(kSamples + "/system-profiler").entryList({"SPDisplaysDataType*.json"}, QDir::Files)) {
        SCOPED_TRACE(qPrintable(f));
        const auto name = getInfo::gpuNameFromReport(read(kSamples + "/system-profiler/" + f));
        ASSERT_TRUE(name.has_value());
        EXPECT_TRUE(name->endsWith(" Cores"));
        ++displayFiles;
    }
    // These counts fail the test when the directory exists but a subfolder matches no file, which
    // would otherwise let the loops above pass without checking anything.
    EXPECT_GT(sysctlFiles, 0);
    EXPECT_GT(smartFiles, 0);
    EXPECT_GT(diskutilFiles, 0);
    EXPECT_GT(displayFiles, 0);
}

TEST(PlatformParsers, SysctlFormsAndSmartValues)
{
    // One input covers both separators, "=" and ":", a CRLF ending, an empty value, a negative
    // number, a value continued on an indented line, and a key given twice.
    const auto v = OutputParsers::parseSysctl("hw.model = MacBook2,1\r\nhw.osenvironment: \nhw.cpufamily: -634136515\n"
                                              "kern.version: Darwin 19\n  continued\nhw.model: MacBook2,1\n");
    EXPECT_EQ(v.value("hw.model"), "MacBook2,1");
    // An empty value is kept as a present key with an empty string, not dropped.
    EXPECT_EQ(v.value("hw.osenvironment"), "");
    EXPECT_TRUE(v.contains("hw.osenvironment"));
    EXPECT_EQ(v.value("hw.cpufamily"), "-634136515");
    // The continuation line is joined to the value with its newline and leading spaces kept.
    EXPECT_EQ(v.value("kern.version"), "Darwin 19\n  continued");

    const auto nvme =
        OutputParsers::parseSmartctl(read(kSamples + "/disk/smartctl-a-APPLE-SSD-SM0256L-nvme-intel-darwin19.txt"));
    // Checked only when the sample parsed to a model, since read gives empty input when the file
    // is absent.
    if (!nvme.model.isEmpty()) {
        EXPECT_TRUE(nvme.nvme);
        EXPECT_EQ(nvme.criticalWarning.value_or(-1), 0);
        EXPECT_EQ(nvme.temperatureCelsius.value_or(-1), 38);
    }
    const auto ata = OutputParsers::parseSmartctl(
        "Device Model: X\nSelf-test execution status:      ( 116) The previous self-test failed\n");
    EXPECT_EQ(ata.selfTestExecutionStatus.value_or(-1), 116);
    const auto json = OutputParsers::parseSmartctl(
        R"({"device":{"protocol":"NVMe"},"nvme_smart_health_information_log":{"critical_warning":4}})");
    EXPECT_TRUE(json.nvme);
    EXPECT_EQ(json.criticalWarning.value_or(-1), 4);
}

// Real machines print an error line for a name they lack; only an indented
// line continues a value.
TEST(PlatformParsers, SysctlForeignLinesAndTimeValues)
{
    // Lines starting with "sysctl:" are error lines for names the machine lacks and must not
    // become keys; a tab-indented line continues kern.version just as spaces do.
    const auto v =
        OutputParsers::parseSysctl("hw.memsize: 17179869184\n"
                                   "sysctl: unknown oid 'hw.cpufrequency'\n"
                                   "hw.model: MacBookPro16,1\n"
                                   "sysctl: unknown oid 'hw.l3cachesize'\n"
                                   "kern.version: Darwin 19\n\tcontinued\n"
                                   "kern.boottime: { sec = 1710235980, usec = 0 } Tue Mar 12 09:33:00 2024\n");
    EXPECT_EQ(v.value("hw.memsize"), "17179869184");
    EXPECT_EQ(OutputParsers::sysctlNumber(v.value("hw.memsize")).value_or(-1), 17179869184LL);
    EXPECT_EQ(v.value("hw.model"), "MacBookPro16,1");
    EXPECT_EQ(v.value("kern.version"), "Darwin 19\n\tcontinued");
    EXPECT_FALSE(v.contains("sysctl"));

    struct Case {
        const char *text;
        std::optional<qint64> number;
    };
    // sysctlNumber trims spaces, takes the sec field from a time struct with or without spaces,
    // and gives nothing when sec is not the first field, when the number exceeds qint64 (20 digits
    // here), or for text that is not a number or is empty.
    const Case cases[] = {
        {"17179869184", 17179869184LL},
        {" -634136515 ", -634136515LL},
        {"{ sec = 1710235980, usec = 0 } Tue Mar 12 09:33:00 2024", 1710235980LL},
        {"{sec=1710235980,usec=12}", 1710235980LL},
        {"{ usec = 0, sec = 1 }", std::nullopt},
        {"{ sec = 99999999999999999999, usec = 0 }", std::nullopt},
        {"MacBookPro16,1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case &c : cases) EXPECT_EQ(OutputParsers::sysctlNumber(QString::fromLatin1(c.text)), c.number) << c.text;
}
