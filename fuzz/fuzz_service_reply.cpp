// The service reply check and the login reply's exam order: any body either
// fails the check or gives a reply whose RESULT is an integer, and the test
// order built from its item lists keeps each item once and never a code this
// build leaves out.
#include "fuzz/FuzzSupport.h"
#include "core/base/AppDelegate.h"
#include "core/base/ExamOrder.h"
#include "core/base/ServiceReply.h"
#include <QSet>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::ensureApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QString why;
    const auto reply = ServiceReply::fromBody("application/json; charset=utf-8", Fuzz::bytes(data, size), &why);
    if (!reply) {
        if (why.isEmpty()) Fuzz::fail("a refused reply without a reason");
        return 0;
    }
    if (!ServiceReply::result(*reply)) Fuzz::fail("an accepted reply without an integer RESULT");

    const QVariantMap rule = reply->value(QStringLiteral("EXAM_RULE")).toMap();
    static const char *const machines[][2] = {
        {"MacBookPro16,1", "Intel(R) Core(TM) i9-9980HK CPU @ 2.40GHz"},
        {"MacBookAir10,1", "Apple M1"},
        {"Macmini8,1", "Intel(R) Core(TM) i7-8700B CPU @ 3.20GHz"},
    };
    for (const auto &m : machines) {
        const QList<int> codes = ExamOrder::filterCodes(rule, QLatin1String(m[0]), QLatin1String(m[1]));
        for (int gone : {1009, 1029, 1030, 1031, 1032, 1033, 1034})
            if (codes.contains(gone)) Fuzz::fail("a code that is always left out reached the order");
        ExamOrder::setExamOrder(rule, QLatin1String(m[0]), QLatin1String(m[1]));
        const AppDelegate &d = AppDelegate::shared();
        if (d.allKeys.size() != d.checkKeys.size()) Fuzz::fail("rows and row states differ in number");
        QSet<QString> seen;
        for (const QString &key : d.allKeys) {
            if (key == QLatin1String("separator")) continue;
            if (seen.contains(key)) Fuzz::fail("an item row twice", key.toUtf8());
            seen.insert(key);
        }
    }
    return 0;
}
