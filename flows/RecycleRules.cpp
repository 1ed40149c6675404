/*
 * Holds the widget-free rules of the recycling flow: the counts and localized keys the pages show,
 * the request bodies sent to the partner, and the reading of its replies. A page builds a body
 * here, sends it, passes the raw result through read, then takes fields from Reply.object with
 * storeCodeOutcome or printCode. Bodies that carry partner ids are written as text by jsonText
 * rather than as a QJsonObject, so an id keeps the digits it arrived with. Nothing here keeps
 * state; the no-argument notPassedCount reads the shared exam state and the URL helpers read the
 * settings.
 */
#include "flows/RecycleRules.h"
#include "core/base/AppDelegate.h"
#include "core/base/Redaction.h"
#include "core/base/Settings.h"
#include "hardware/getDiskInfo.h"
#include "hardware/getInfo.h"
#include <QJsonArray>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace RecycleRules {

int notPassedCount(int testCount, const QStringList &allKeys, const QList<int> &checkKeys,
                   const QMap<QString, int> &itemCodes, const QList<int> &examOrder)
{
    int done = 0;
    // Walks only as far as the shorter of checkKeys and allKeys. A key missing from itemCodes maps
    // to -1 and is skipped unless the exam order lists -1. Example: testCount 10 with exam rows of
    // status 1, 1, -2 and 0 gives 10 - 3 = 7.
    for (qsizetype row = 0; row < checkKeys.size() && row < allKeys.size(); ++row) {
        if (!examOrder.contains(itemCodes.value(allKeys.at(row), -1))) continue;
        if (checkKeys.at(row) == 1 || checkKeys.at(row) == -2) ++done;
    }
    return testCount - done;
}

int notPassedCount()
{
    const AppDelegate &d = AppDelegate::shared();
    // An unset TestCount counts as 0 and an unset order as empty; with an empty order no row
    // matches, so the result is the whole TestCount.
    return notPassedCount(d.TestCount.value_or(0), d.allKeys, d.checkKeys, d.TestDictionary,
                          d.TestOrderArray.value_or(QList<int>()));
}

int failedOrUntestedCount(const QMap<QString, int> &examResult)
{
    int n = 0;
    for (int result : examResult)
        if (result == -1 || result == 0) ++n;
    return n;
}

QList<int> visualExam(const QVariantMap &exteriorResult)
{
    QList<int> codes;
    for (const QVariant &v : exteriorResult.value(QStringLiteral("visual_exam")).toList()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        // Texts that read as numbers are taken too, while fractions and non-numbers are dropped,
        // so ["73", 74, 7.5, "x"] gives [73, 74].
        if (ok && d == int(d)) codes << int(d);
    }
    return codes;
}

QString displayConditionKey(const QList<int> &v)
{
    // The OK test comes first, so a list holding 77, 95 and 78 still yields DisplayConditionOK.
    if (v.contains(77) && v.contains(95)) return QStringLiteral("DisplayConditionOK");
    if (v.contains(78) || v.contains(79) || v.contains(80)) return QStringLiteral("DisplayConditionFail");
    return QStringLiteral("NoDisplayCondition");
}

QString exteriorConditionKey(const QList<int> &v)
{
    // Codes are tried in this fixed order, so a list holding 76 and 74 yields ExteriorCondition74.
    for (int code : {73, 74, 75, 76})
        if (v.contains(code)) return QStringLiteral("ExteriorCondition%1").arg(code);
    return QStringLiteral("NoExteriorCondition");
}

QString accessoriesKey(const QList<int> &v)
{
    // Each pair needs both codes and pairs are tried in order; a list with only 85, or with 86 and
    // 88, falls through to NoChargerNoBox.
    if (v.contains(85) && v.contains(87)) return QStringLiteral("HasChargerAndBox");
    if (v.contains(85) && v.contains(88)) return QStringLiteral("HasChargerNoBox");
    if (v.contains(86) && v.contains(87)) return QStringLiteral("NoChargerHasBox");
    return QStringLiteral("NoChargerNoBox");
}

QString capacityText(const QVariantList &modelCapacity)
{
    QString text;
    // Each entry is followed by a space, so [256, 1000] gives "256 GB 1000 GB " and an empty list
    // gives an empty text.
    for (const QVariant &gb : modelCapacity) text += QStringLiteral("%1 GB ").arg(gb.toString());
    return text;
}

QString cpuText(const QString &name, qint64 cores, const QString &speed)
{
    return QStringLiteral("%1 %2 cores %3 Ghz").arg(name).arg(cores).arg(speed);
}

double leadingNumber(const QString &text)
{
    // Anchored at the start after optional blanks; takes an optional sign, the forms 3, 3., 3.5
    // and .5, and an exponent, so " 2.6 GHz" gives 2.6. A value too large for a double, such as
    // "1e999", gives 0 rather than infinity.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const double d = m.captured(1).toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

bool isAmount(double price) { return std::isfinite(price) && price >= 0 && price <= PartnerPricing::MaxPrice; }

// The path is appended to the configured base text as is, with no separator added or removed.
QUrl partnerUrl(const char *path) { return QUrl(Settings::instance().pelmoraBase + QLatin1String(path)); }

QUrl exportUrl() { return QUrl(Settings::instance().pelmoraDocsBase + QLatin1String(ExportPath)); }

MachineFacts currentMachineFacts()
{
    const PartnerPricing::Facts p = PartnerPricing::currentFacts();
    MachineFacts f;
    f.model = p.device;
    f.serial = p.serial;
    f.ram = p.ram;
    f.marketName = p.marketName;
    f.appVersion = p.appVersion;
    f.capacity = p.capacity;
    return f;
}

namespace {
QJsonArray codes(const QList<int> &list)
{
    QJsonArray a;
    for (int c : list) a.append(c);
    return a;
}
}   // namespace

QJsonObject storeCodeBody(const PartnerPricing::ExamLists &lists, const MachineFacts &f, const QString &storeCode)
{
    return QJsonObject{
        {QStringLiteral("model"), f.model},
        {QStringLiteral("serial"), f.serial},
        // An unknown capacity goes as null rather than as a made-up size.
        {QStringLiteral("capacity"), f.capacity ? QJsonValue(*f.capacity) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("app_version"), f.appVersion},
        {QStringLiteral("pass"), codes(lists.pass)},
        {QStringLiteral("ram"), f.ram},
        {QStringLiteral("exams"), codes(lists.failed)},
        {QStringLiteral("undone"), codes(lists.undone)},
        {QStringLiteral("unsupport"), codes(lists.notSupported)},
        {QStringLiteral("actionCode"), QStringLiteral("enter_store_code")},
        {QStringLiteral("store_code"), storeCode},
        {QStringLiteral("market_name"), f.marketName},
    };
}

bool Customer::complete() const
{
    return !name.isEmpty() && !address.isEmpty() && !idNumber.isEmpty() && !phone.isEmpty() && !email.isEmpty();
}

void Customer::registerAsSecrets() const
{
    for (const QString *v : {&name, &address, &idNumber, &phone, &email}) Redaction::registerSecret(*v);
}

QJsonObject profileBody(const Customer &c)
{
    // Gender and birth are fixed values, not taken from the customer; the identity number travels
    // as "ssn".
    return QJsonObject{
        {QStringLiteral("actionCode"), QStringLiteral("profile")},
        {QStringLiteral("username"), c.name},
        {QStringLiteral("phone"), c.phone},
        {QStringLiteral("gender"), QStringLiteral("M")},
        {QStringLiteral("birth"), QString(QLatin1String(""))},
        {QStringLiteral("email"), c.email},
        {QStringLiteral("address"), c.address},
        {QStringLiteral("ssn"), c.idNumber},
    };
}

QJsonObject sendSmsBody() { return QJsonObject{{QStringLiteral("actionCode"), QStringLiteral("send_sms_code")}}; }

QJsonObject verifyCodeBody(const QString &code)
{
    return QJsonObject{{QStringLiteral("actionCode"), QStringLiteral("verify_code")},
                       {QStringLiteral("sms_code"), code}};
}

QByteArray picturesBody(const PartnerId &orderId, const PartnerId &userId, const QByteArray &front,
                        const QByteArray &back)
{
    const QString prefix = QStringLiteral("data:image/jpeg;base64,");
    const QJsonObject body{
        {QStringLiteral("front_pic"), prefix + QString::fromLatin1(front.toBase64())},
        {QStringLiteral("back_pic"), prefix + QString::fromLatin1(back.toBase64())},
        {QStringLiteral("fpic_orient"), 0},
        {QStringLiteral("bpic_orient"), 0},
    };
    // The ids are added by jsonText, so the result is finished JSON text rather than an object.
    return jsonText(body, {{QStringLiteral("api_recycleId"), orderId}, {QStringLiteral("user_id"), userId}});
}

QByteArray printCodeBody(const PartnerId &orderId, const PartnerId &userId)
{
    return jsonText({}, {{QStringLiteral("order_id"), orderId}, {QStringLiteral("user_id"), userId}});
}

QByteArray jsonText(const QJsonObject &body, const QList<std::pair<QString, PartnerId>> &ids)
{
    QMap<QString, QByteArray> members;   // keys ascending, as the JSON writer orders them
    // Body values go in first; an id whose key matches a body key then replaces that value, since
    // QMap::insert overwrites.
    for (auto it = body.begin(); it != body.end(); ++it) members.insert(it.key(), JsonText::valueText(it.value()));
    for (const auto &[key, id] : ids) members.insert(key, id.toJson());
    // Example: printCodeBody gives "{", then the order_id and user_id members on
    // four-space-indented lines joined by ",\n", then "}"; with no members at all the text is
    // "{\n\n}\n".
    QByteArray text = "{\n";
    for (auto it = members.cbegin(); it != members.cend(); ++it) {
        if (it != members.cbegin()) text += ",\n";
        text += "    " + JsonText::valueText(it.key()) + ": " + it.value();
    }
    return text + "\n}\n";
}

QByteArray exportForm(const QString &printCode)
{
    // Percent-encoding keeps spaces and reserved characters from breaking the form field, so "A B"
    // becomes "print_code=A%20B".
    return QByteArrayLiteral("print_code=") + QUrl::toPercentEncoding(printCode);
}

bool isId(const PartnerId &id) { return id.isValid(); }

Reply read(const PartnerRequest::Result &reply)
{
    Reply r;
    r.body = reply.body;
    // An unusable reply is a failure by default: kind stays Failed and object stays empty.
    if (!reply.usable()) {
        // A reply that states a "result" other than a number is the
        // partner's answer all the same: not a success, so a refusal.
        const bool answered = reply.transportOk && reply.httpStatus >= 200 && reply.httpStatus <= 299 && reply.object;
        if (answered && reply.object->contains(QStringLiteral("result"))) {
            r.object = *reply.object;
            r.kind = Reply::Refused;
            r.result = std::nan("");
            r.problem = QStringLiteral("result is not a number");
            return r;
        }
        r.problem = reply.problem();
        return r;
    }
    r.object = *reply.object;
    r.result = *reply.result;
    // Only the number 0 is acceptance; any other number, such as the -1 the store-code page checks
    // for, is a refusal with its value kept in result.
    r.kind = r.result == 0 ? Reply::Accepted : Reply::Refused;
    if (r.kind == Reply::Refused) r.problem = QStringLiteral("result %1").arg(r.result);
    return r;
}

StoreCodeOutcome storeCodeOutcome(const QJsonObject &reply, const QByteArray &body)
{
    StoreCodeOutcome o;
    // Ids are also read from the raw body, so a number id keeps its written digits.
    o.orderId = PartnerId::member(reply, body, QStringLiteral("order_id"));
    o.userId = PartnerId::member(reply, body, QStringLiteral("user_id"));
    const QJsonValue price = reply.value(QStringLiteral("price"));
    // A number is taken as is; a text is trimmed and parsed, so " 12.5 " gives 12.5, while "abc"
    // leaves no price and no refusal.
    if (price.isDouble()) {
        o.price = price.toDouble();
    } else if (price.isString()) {
        bool ok = false;
        const double d = price.toString().trimmed().toDouble(&ok);
        if (ok) o.price = d;
    }
    // A parsed value that fails isAmount, such as -1, is dropped and flagged, so the caller can
    // reject the reply instead of going on without a price.
    if (o.price && !isAmount(*o.price)) {
        o.price.reset();
        o.priceRefused = true;
    }
    return o;
}

std::optional<QString> printCode(const QJsonObject &reply)
{
    const QJsonValue v = reply.value(QStringLiteral("print_code"));
    QString code;
    // A number such as 1234 becomes "1234"; a missing member, null or an empty text give no code.
    if (v.isString()) code = v.toString();
    else if (v.isDouble()) code = v.toVariant().toString();
    if (code.isEmpty()) return std::nullopt;
    return code;
}

}   // namespace RecycleRules
