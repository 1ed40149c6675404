/*
 * Loads three text tables and a built-in letter table into hashes, then answers lookups from them.
 * Each lookup returns nullopt on a miss, so the caller picks the fallback. decodeSerialNumber
 * chains these lookups to turn a 12- or 11-character serial into year, half year, week and
 * location. leadingIntegerValue pulls the year out of a half-year text such as "2012 1st half".
 * The tables are filled once, by a constructor, and only read after that.
 */
#include "hardware/ModelDict.h"
#include "core/base/Settings.h"
#include <QFile>
#include <QLocale>

namespace {
// A file that cannot be opened gives an empty list, so its hash stays empty and every lookup in it
// misses. Bytes are read as Latin-1.
QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromLatin1(f.readAll());
    // Files edited on other systems end lines in CR LF; the CR is no part of the value.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (text.endsWith(QLatin1Char('\n'))) text.chop(1);   // no phantom line after the last one
    return text.split(QLatin1Char('\n'));
}
}   // namespace

QString trimAllSpaces(const QString &text)
{
    int b = 0, e = int(text.size());
    const auto blank = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
    };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.mid(b, e - b);
}

// "  -42abc" gives -42 and "2012 1st half" gives 2012. Digits stop being read once v reaches 2^58,
// so v * 10 + 9 stays below 2^63 and cannot overflow; any later digits are ignored.
qint64 leadingIntegerValue(const QString &text)
{
    int i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool neg = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        neg = text[i++] == QLatin1Char('-');
    qint64 v = 0;
    while (i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9') && v < (qint64(1) << 58))
        v = v * 10 + (text[i++].unicode() - '0');
    return neg ? -v : v;
}

ModelDict::ModelDict() { load(Settings::instance().resourceDir + QStringLiteral("/tables")); }

ModelDict::ModelDict(const QString &tablesDir) { load(tablesDir); }

void ModelDict::load(const QString &dir)
{
    // Each letter stands for one half year from 2010 through 2019. Letters not in the table make
    // checkForProduceYear return nullopt.
    const char *rows[][2] = {
        {"C", "2010 1st half"}, {"D", "2010 2nd half"}, {"F", "2011 1st half"}, {"G", "2011 2nd half"},
        {"H", "2012 1st half"}, {"J", "2012 2nd half"}, {"K", "2013 1st half"}, {"L", "2013 2nd half"},
        {"M", "2014 1st half"}, {"N", "2014 2nd half"}, {"P", "2015 1st half"}, {"Q", "2015 2nd half"},
        {"R", "2016 1st half"}, {"S", "2016 2nd half"}, {"T", "2017 1st half"}, {"V", "2017 2nd half"},
        {"W", "2018 1st half"}, {"X", "2018 2nd half"}, {"Y", "2019 1st half"}, {"Z", "2019 2nd half"},
    };
    for (const auto &r : rows) NewProduceTimeDict.insert(QLatin1String(r[0]), QLatin1String(r[1]));

    // Each line holds a name and a model ID, in that order, separated by ';'. Lines with fewer
    // than two fields are skipped. Names sharing an ID pile up in file order.
    for (const QString &line : readLines(dir + QStringLiteral("/ModelIDToModelNameDict.txt"))) {
        if (line.isEmpty()) continue;
        const QStringList f = line.split(QLatin1Char(';'));
        if (f.size() < 2) continue;
        modelNameDict[f[1]].append(f[0]);
    }
    for (const QString &line : readLines(dir + QStringLiteral("/CodeToProduceLocation.txt"))) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 2) continue;
        // For a repeated code the first line wins; a plain insert would keep the last one.
        if (!ProduceLocationDict.contains(f[0])) ProduceLocationDict.insert(f[0], f[1]);
    }
    const QStringList weeks = readLines(dir + QStringLiteral("/WeekCode.txt"));
    // A line's position is its week number, counted from 1, so the third line maps to 3. For a
    // repeated code the later line overwrites the earlier one.
    for (int n = 0; n < weeks.size(); ++n) WeekCodeDict.insert(weeks[n], n + 1);
}

std::optional<QString> ModelDict::checkForProduceYear(const QString &letter) const
{
    const auto it = NewProduceTimeDict.constFind(letter);
    if (it == NewProduceTimeDict.constEnd()) return std::nullopt;
    return *it;
}

std::optional<int> ModelDict::checkForProduceWeek(const QString &weekCode) const
{
    const auto it = WeekCodeDict.constFind(weekCode);
    if (it == WeekCodeDict.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QString> ModelDict::checkForProduceLocation(const QString &code) const
{
    const auto it = ProduceLocationDict.constFind(code);
    if (it == ProduceLocationDict.constEnd()) return std::nullopt;
    return *it;
}

// An unknown ID comes back as itself, and a single name is returned whatever the year or speed.
// Otherwise a name is kept only if it contains both the year digits and the speed text, ignoring
// case. An empty speed keeps nothing, so the result falls back to the ID.
QVariant ModelDict::checkForModelName(const QString &modelId, int year, const QString &, const QString &speed) const
{
    const auto it = modelNameDict.constFind(modelId);
    if (it == modelNameDict.constEnd()) return modelId;
    if (it->size() == 1) return it->first();
    const QString yearText = QString::number(year);
    const auto has = [](const QString &name, const QString &part) {
        return !part.isEmpty() && QLocale().toLower(name).contains(QLocale().toLower(part));
    };
    QStringList kept;
    for (const QString &name : *it)
        if (has(name, yearText) && has(name, speed)) kept << name;
    if (kept.isEmpty()) return modelId;
    if (kept.size() == 1) return kept.first();
    return kept;
}

// A missing serial, or a length other than 11 or 12, returns the defaults: year 0 and every
// optional empty.
ProductionFacts decodeSerialNumber(const std::optional<QString> &serial, const ModelDict &dict)
{
    ProductionFacts f;
    if (!serial) return f;
    const QString &s = *serial;
    if (s.size() == 12) {
        // Characters 0–2 are the location code, character 3 is the half-year letter and character
        // 4 is the week code. For example, "H" gives "2012 1st half", which sets year 2012 and,
        // via mid(5), half "1st half".
        const auto yearText = dict.checkForProduceYear(s.mid(3, 1));
        f.ProduceYear = yearText ? int(leadingIntegerValue(*yearText)) : 0;
        f.ProduceHalfYear = yearText ? yearText->mid(5) : QStringLiteral("unknown");
        // An unknown location code is kept as its own text.
        f.ProduceLocation = dict.checkForProduceLocation(s.left(3)).value_or(s.left(3));
        if (*f.ProduceHalfYear == QLatin1String("unknown")) {
            f.ProduceWeek = -1;
        } else {
            const auto w = dict.checkForProduceWeek(s.mid(4, 1));
            // A first-half week comes straight from the table, or nullopt. A second-half week adds
            // 26, so table week 3 becomes 29 and a missing code becomes 26.
            if (*f.ProduceHalfYear == QLatin1String("1st half")) f.ProduceWeek = w;
            else f.ProduceWeek = w.value_or(0) + 26;
        }
    } else if (s.size() == 11) {
        const QChar c = s[2];
        // Characters 0–1 are the location and character 2 is a year digit. Digits 3–9 give
        // 2003–2009; 0–2, or a non-digit counted as 0, give 2010–2012.
        const int d = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : 0;
        f.ProduceYear = (d >= 3 && d <= 9) ? 2000 + d : 2010 + d;
        f.ProduceHalfYear = QStringLiteral("Whole Year");
        f.ProduceLocation = dict.checkForProduceLocation(s.left(2));
        int week = 0;
        // Parsing stops at the first non-digit: "1A" gives week 1 and "AB" gives 0.
        for (int i = 3; i < 5 && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); ++i)
            week = week * 10 + (s[i].unicode() - '0');
        f.ProduceWeek = week;
    }
    return f;
}
