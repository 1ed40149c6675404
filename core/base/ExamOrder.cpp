/*
 * Turns the login reply's item lists into the test order and the rows of the test list.
 * filterCodes reads both lists as whole numbers and drops the codes that the model rules exclude.
 * setExamOrder then also drops codes without an item key, code 1000 and repeats, and writes the
 * shared state. buildRows lays one row per code, with a separator between rows except between
 * neighbouring codes of the shared audio page (1004 to 1006), and then a fixed tail of pages.
 * defaultExamConfig stands alone and supplies per-item rules keyed by code text.
 */
#include "core/base/ExamOrder.h"
#include "core/base/AppDelegate.h"
#include "core/base/ModelFamily.h"
#include "core/base/TableRowToTabNum.h"
#include "core/base/ZevLogSender.h"
#include <cmath>
#include <limits>

namespace {
const QString kSeparator = QStringLiteral("separator");

void appendCodes(QList<int> &out, const QVariant &list)
{
    const QVariantList items = list.toList();
    for (const QVariant &v : items) {
        bool ok = false;
        // A value is kept only if it converts to a double that is whole and within int's range: 12
        // and "12" give 12, while 12.5 or a non-number is logged and skipped.
        const double d = v.toDouble(&ok);
        // Range first: converting a double beyond int's range is undefined.
        const bool inRange =
            d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max());
        if (!ok || !inRange || d != std::trunc(d)) {
            ZevLogSender::sharedInstance().addLog(QStringLiteral("Exam item code ignored: %1").arg(v.toString()),
                                                  LogLevelWarning);
            continue;
        }
        out.append(int(d));
    }
}

void removeAll(QList<int> &codes, std::initializer_list<int> gone)
{
    for (int c : gone) codes.removeAll(c);
}

bool sharesAudioPage(int code) { return code == 1004 || code == 1005 || code == 1006; }
}   // namespace

QList<int> ExamOrder::filterCodes(const QVariantMap &examRule, const QString &modelID, const QString &processorName)
{
    QList<int> codes;
    appendCodes(codes, examRule.value(QStringLiteral("EXAM_AUTO_ITEMS")));
    appendCodes(codes, examRule.value(QStringLiteral("EXAM_MANUAL_ITEMS")));

    // Codes 1009 and 1029 are removed for every model.
    removeAll(codes, {1009, 1029});
    if (ModelFamily::isEarlyAppleSilicon(modelID, processorName)) removeAll(codes, {1020, 1016});
    if (!ModelFamily::isMacBook(modelID)) {
        // Machines that are not MacBooks lose these items; headless desktops then also lose the
        // camera, audio, display and light-sensor codes listed below.
        removeAll(codes, {1014, 1001, 1002, 1019, 1024, 1025, 1026, 1028, 1031, 1021, 1022, 1034, 1038});
        // iMac Pro keeps its camera, audio, display and light sensor.
        if (ModelFamily::isHeadlessDesktop(modelID)) removeAll(codes, {1003, 1004, 1005, 1006, 1013, 1020, 1007});
    }
    // Codes 1030 to 1034 are removed for every model, whatever came before.
    removeAll(codes, {1030, 1031, 1032, 1033, 1034});
    return codes;
}

ExamOrder::Rows ExamOrder::buildRows(const QList<int> &codes)
{
    Rows rows;
    for (qsizetype i = 0; i < codes.size(); ++i) {
        rows.keys << TableRowToTabNum::getExamKeyStringByExamID(codes[i]);
        // For [1004, 1005, 1010] the keys are key(1004), key(1005), separator, key(1010), because
        // the two audio codes share one page and get no separator between them.
        if (i + 1 < codes.size() && !(sharesAudioPage(codes[i]) && sharesAudioPage(codes[i + 1])))
            rows.keys << kSeparator;
    }
    // The tail is added even when codes is empty, so the list always ends with the cosmetics,
    // contact and warranty pages.
    rows.keys << kSeparator << QStringLiteral("QuarrowCosmetics") << kSeparator << QStringLiteral("ContactPage")
              << kSeparator << QStringLiteral("WarrantyPage");
    // States run parallel to keys: -3 marks a separator row and -1 every other row.
    for (const QString &k : rows.keys) rows.states << (k == kSeparator ? -3 : -1);
    return rows;
}

void ExamOrder::setExamOrder(const QVariantMap &examRule, const QString &modelID, const QString &processorName)
{
    AppDelegate &d = AppDelegate::shared();
    QList<int> codes;
    for (int code : filterCodes(examRule, modelID, processorName)) {
        // A code without an item key would make a row without a page.
        if (TableRowToTabNum::getExamKeyStringByExamID(code).isEmpty() || code == 1000) {
            ZevLogSender::sharedInstance().addLog(
                QStringLiteral("Exam item %1 has no item key; left out of the test order").arg(code), LogLevelError);
            continue;
        }
        // One row per item: a second row of the same key would send auto-run back to the first.
        if (codes.contains(code)) {
            ZevLogSender::sharedInstance().addLog(
                QStringLiteral("Exam item %1 is listed more than once; kept once").arg(code), LogLevelWarning);
            continue;
        }
        codes << code;
    }
    // allKeys is emptied before the dictionary is rebuilt from the new TestOrderArray and is
    // refilled only afterwards.
    d.allKeys.clear();
    d.TestOrderArray = codes;
    TableRowToTabNum::setTestDictionary();
    // TestCount counts test items, not rows, so separators and the fixed tail pages are not
    // included.
    d.TestCount = int(codes.size());

    const Rows rows = buildRows(codes);
    d.allKeys = rows.keys;
    ZevLogSender::sharedInstance().addLog(
        QStringLiteral("testDelegate.allKeys: (%1)").arg(rows.keys.join(QLatin1String(", "))), LogLevelInfo);
    d.checkKeys.clear();
    d.checkKeys << rows.states;
}

QVariantMap ExamOrder::defaultExamConfig(const QString &vendorWebSite)
{
    auto rules = [](std::initializer_list<std::pair<const char *, QVariant>> list) {
        QVariantMap m;
        for (const auto &p : list) m.insert(QString::fromLatin1(p.first), p.second);
        return m;
    };
    QVariantMap c;
    c.insert(QStringLiteral("1003"), rules({{"FACE_DETECTION", 1}, {"QR_CODE_SCAN", 1}}));
    // 1005 and 1006 get identical speaker rules from one map.
    const QVariantMap speaker =
        rules({{"CONTINUE_HIT", 5}, {"PASS_FREQUENCY_COUNT", 4}, {"TOLERANT_RANGE", 100}, {"VOLUME", 0.6}});
    c.insert(QStringLiteral("1005"), speaker);
    c.insert(QStringLiteral("1006"), speaker);
    c.insert(QStringLiteral("1007"),
             rules({{"CONTINUE_HIT", 5}, {"PASS_FREQUENCY_COUNT", 3}, {"TOLERANT_RANGE", 100}}));
    c.insert(QStringLiteral("1012"), rules({{"STAGE", 1}}));
    c.insert(QStringLiteral("1014"), rules({{"CYCLE_PASS_THRESHOLD", -1}, {"HEALTH_PASS_THRESHOLD", 0.6}}));
    c.insert(QStringLiteral("1015"), rules({{"SPEED_DIFFERENT_TARGET", 0}}));
    c.insert(QStringLiteral("1016"), rules({{"TEMPERATURE_DIFFERENCE", 15}}));
    // The vendor's site is the only value here that comes from the caller.
    c.insert(QStringLiteral("1018"), rules({{"SIGNAL_STRENGTH", -100}, {"WEBSITE", vendorWebSite}}));
    c.insert(QStringLiteral("1030"), rules({{"VOLUME", 0.5}}));
    c.insert(QStringLiteral("1031"),
             rules({{"MINIMUM_BATTERY_LEVEL", 20}, {"PASS_THRESHOULD", 10}, {"TEST_DURATION", 300}}));
    return c;
}
