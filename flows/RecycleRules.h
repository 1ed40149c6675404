#pragma once
// The recycling partner's flow without widgets: the figures its pages show,
// the request bodies it sends, the reading of the partner's replies and the
// SMS countdown. The pages only bind these to their views.
#include "flows/PartnerPricing.h"
#include "flows/PartnerRequest.h"
#include "core/base/PartnerId.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

namespace RecycleRules {

// ---------------------------------------------------------------- figures

// Exam items not passed: the exam's item count less the rows of exam items
// (keys whose code is in the exam order) that passed or are not available.
// Other rows (separators, the questionnaire, the contact and warranty rows)
// do not count, whatever their status.
int notPassedCount(int testCount, const QStringList &allKeys, const QList<int> &checkKeys,
                   const QMap<QString, int> &itemCodes, const QList<int> &examOrder);
// The same from the shared exam state.
int notPassedCount();
// Entries of ExamResult that failed (0) or were not tested (-1).
int failedOrUntestedCount(const QMap<QString, int> &examResult);

// The localized keys of the exterior answers ("visual_exam" codes).
QList<int> visualExam(const QVariantMap &exteriorResult);
QString displayConditionKey(const QList<int> &visual);
QString exteriorConditionKey(const QList<int> &visual);
QString accessoriesKey(const QList<int> &visual);

// "256 GB 1000 GB " for the disks' nominal capacities.
QString capacityText(const QVariantList &modelCapacity);
// "<name> <cores> cores <GHz> Ghz".
QString cpuText(const QString &name, qint64 cores, const QString &speed);

// The decimal number at the start of text (blanks before it skipped, a point
// as the decimal separator); 0 when the text starts with none.
double leadingNumber(const QString &text);
// A price the flow takes: from 0 to 2^53, as on the retail road.
bool isAmount(double price);

// ---------------------------------------------------------------- requests

inline constexpr char RecycleDataPath[] = "/app/notebook/post/recycle/data";
inline constexpr char PicturesPath[] = "/app/api/post_idcard_picture_pelmora_watermark";
inline constexpr char PrintCodePath[] = "/app/notebook/get/print/code";
inline constexpr char VisualResultPath[] = "/app/notebook/get/visual/result";
inline constexpr char ExportPath[] = "/prints/export";

// The partner's address for path, and the document host's export address.
QUrl partnerUrl(const char *path);
QUrl exportUrl();

struct MachineFacts {
    QString model, serial, ram, marketName, appVersion;
    std::optional<int> capacity;   // the first disk's nominal GB
};
MachineFacts currentMachineFacts();

QJsonObject storeCodeBody(const PartnerPricing::ExamLists &lists, const MachineFacts &facts, const QString &storeCode);

struct Customer {
    QString name, address, idNumber, phone, email;
    // Name, address, identity number, phone and e-mail all given.
    bool complete() const;
    // The values the trace log, the console and crash reports must never show.
    void registerAsSecrets() const;
};
QJsonObject profileBody(const Customer &customer);
QJsonObject sendSmsBody();
QJsonObject verifyCodeBody(const QString &code);
// "data:image/jpeg;base64,..." of the two photos with the order's ids. The
// bodies that carry ids are given as their pretty-printed JSON text, so that
// a number id goes back with the very digits the partner gave.
QByteArray picturesBody(const PartnerId &orderId, const PartnerId &userId, const QByteArray &frontJpeg,
                        const QByteArray &backJpeg);
QByteArray printCodeBody(const PartnerId &orderId, const PartnerId &userId);
// body as the JSON writer pretty-prints a flat object (keys ascending), with
// the members of ids added, each written as its id came.
QByteArray jsonText(const QJsonObject &body, const QList<std::pair<QString, PartnerId>> &ids = {});
// "print_code=<code>", the code percent-encoded.
QByteArray exportForm(const QString &printCode);

// An order id as the partner gave it: a text or a number, not empty.
bool isId(const PartnerId &id);

// ---------------------------------------------------------------- replies

struct Reply {
    enum Kind {
        Accepted,   // "result" is the number 0
        Refused,   // "result" is another number, or not a number at all (a text, say)
        Failed   // no usable reply: transport, HTTP status, empty, not JSON, no "result"
    } kind = Failed;
    double result = 0;   // NaN when "result" is not a number
    QString problem;   // for the trace log
    QJsonObject object;
    QByteArray body;   // the reply undecoded, for ids read as written
};
Reply read(const PartnerRequest::Result &reply);

struct StoreCodeOutcome {
    PartnerId orderId, userId;
    std::optional<double> price;
    bool priceRefused = false;   // a number was given that is no amount
};
// The ids as the reply gives them (a number with its digits from body, the
// reply undecoded); the price when it is a number (or a text that is one)
// from 0 to 2^53; a number outside that is refused.
StoreCodeOutcome storeCodeOutcome(const QJsonObject &reply, const QByteArray &body = {});

// The print code of an accepted reply; none when it is missing or empty.
std::optional<QString> printCode(const QJsonObject &reply);

// ---------------------------------------------------------------- countdown

// The SMS page's 60-second wait before the code may be sent again: started
// when the page appears and after a resend; ticks once a second.
class SmsCountdown {
public:
    static constexpr int Start = 60;
    void start()
    {
        m_second = Start;
        m_running = true;
    }
    void stop() { m_running = false; }
    bool running() const { return m_running; }
    int second() const { return m_second; }
    // One tick: the second to show, and whether resending became possible.
    struct Tick {
        int shown;
        bool resendAllowed;
    };
    Tick tick()
    {
        if (!m_running) return {m_second, false};
        if (m_second > 0) return {--m_second, false};
        m_running = false;
        return {0, true};
    }

private:
    int m_second = Start;
    bool m_running = false;
};

}   // namespace RecycleRules
