/*
 * Turns step results into the run's console lines and a JUnit XML file. The console helpers escape
 * bytes, count them and format one line per step plus a closing tally. WriteJUnit counts the
 * results and writes one testsuite inside testsuites, with a testcase for each expect or errored
 * step. It writes the file through a save-and-rename, or in place for a pipe or device. Script,
 * link and result texts pass through XmlSafe before they reach the XML.
 */
#include "report.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSysInfo>
#include <QXmlStreamWriter>

#include <algorithm>

#include "views/hex_text.h"

namespace pv::run {

namespace {

QString Ms(double ms) {
    // Milliseconds with three decimals, so 0.4123 prints as 0.412.
    return QString::number(ms, 'f', 3);
}

// XML 1.0 has no place for most control characters; a script line may hold them.
QString XmlSafe(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        // Tab, LF and CR are the only controls below 0x20 that XML 1.0 allows; the other controls,
        // U+FFFE and U+FFFF become U+FFFD.
        if ((u < 0x20 && u != '\t' && u != '\n' && u != '\r') || u == 0xFFFE || u == 0xFFFF) {
            c = QChar(0xFFFD);
        }
    }
    return out;
}

// "rigs/ping.pvs" gives "rigs.ping_pvs": CI systems read the dots of a class name as packages,
// so the path's folders become the packages and the file name stays one class.
QString ClassName(const QString& scriptPath) {
    QString name = scriptPath;
    // Dots are replaced before slashes; in the other order, the dots made from slashes would turn
    // into underscores too.
    name.replace(u'.', u'_').replace(u'/', u'.');
    return name;
}

QString CaseName(const StepResult& r) {
    QString name = QStringLiteral("line %1").arg(r.line);
    if (r.run > 1) {
        name += QStringLiteral(" (run %1)").arg(r.run);
    }
    return name + QStringLiteral(": ") + r.source;
}

}  // namespace

QString ByteCount(qsizetype count) {
    return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(count);
}

QString EscapeBytes(const QByteArray& bytes, qsizetype limit) {
    QString out = QStringLiteral("\"");
    // With 250 bytes and the default limit, 200 bytes are shown, followed by " and 50 bytes more".
    const qsizetype shown = std::min(bytes.size(), limit);
    for (qsizetype i = 0; i < shown; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        switch (b) {
            case '"':
                out += QStringLiteral("\\\"");
                break;
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            default:
                if (b >= 0x20 && b < 0x7F) {
                    out += QLatin1Char(static_cast<char>(b));
                } else {
                    // Any other byte becomes \x followed by the two hex characters HexCell gives
                    // for it.
                    out += QStringLiteral("\\x") + QString::fromUtf16(HexCell(b), 2);
                }
        }
    }
    out += QLatin1Char('"');
    if (bytes.size() > shown) {
        out += QStringLiteral(" and %1 bytes more").arg(bytes.size() - shown);
    }
    return out;
}

QString StepLine(const QString& scriptName, const StepResult& r) {
    QString result;
    switch (r.outcome) {
        case StepResult::Outcome::Done:
            // A send or wait shows its detail as it stands, with no prefix.
            result = r.detail;
            break;
        case StepResult::Outcome::Passed:
            // A pass without a response time prints only "passed".
            result = r.responseMs ? QStringLiteral("passed in %1 ms").arg(Ms(*r.responseMs))
                                  : QStringLiteral("passed");
            break;
        case StepResult::Outcome::Failed:
            result = QStringLiteral("FAILED: ") + r.detail;
            break;
        case StepResult::Outcome::Error:
            result = QStringLiteral("ERROR: ") + r.detail;
            break;
    }
    // A step a repeat runs again says which run it is, as its test case does.
    const QString run = r.run > 1 ? QStringLiteral("(run %1) ").arg(r.run) : QString();
    return QStringLiteral("%1:%2: %3%4: %5")
        .arg(scriptName, QString::number(r.line), run, r.source, result);
}

QString ClosingLine(const std::vector<StepResult>& results) {
    int passed = 0;
    int failed = 0;
    for (const StepResult& r : results) {
        passed += r.outcome == StepResult::Outcome::Passed;
        // Passes are counted from every step, but failures only from expects. An expect that ended
        // in Error counts as failed, while a send stopped by an error counts in neither: two
        // passes and one expect in error give "2 passed, 1 failed".
        failed += r.expect && r.outcome != StepResult::Outcome::Passed;
    }
    return QStringLiteral("%1 passed, %2 failed").arg(passed).arg(failed);
}

bool WriteJUnit(const QString& path, const RunSummary& summary,
                const std::vector<StepResult>& results, QString* error) {
    int tests = 0;
    int failures = 0;
    int errors = 0;
    for (const StepResult& r : results) {
        const bool inError = r.outcome == StepResult::Outcome::Error;
        // A test is each expect plus each other step in error, so these totals match the testcases
        // written below.
        if (r.expect || inError) {
            ++tests;
            failures += r.outcome == StepResult::Outcome::Failed;
            errors += inError;
        }
    }

    // A file is replaced whole once written; a pipe or a device is written in place, never
    // replaced (a temporary file renamed over /dev/full would take the device's place).
    const QFileInfo target(path);
    const bool inPlace = target.exists() && !target.isFile();
    QSaveFile saved(path);
    QFile device(path);
    // Both writers are built but only the chosen one is opened. A QSaveFile that is never
    // committed discards its temporary file, so a failed write leaves an existing report as it
    // was.
    QFileDevice& file = inPlace ? static_cast<QFileDevice&>(device) : saved;
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    const QString seconds = QString::number(summary.seconds, 'f', 3);
    // The outer testsuites element and the single testsuite report the same counts and time.
    xml.writeStartElement(QStringLiteral("testsuites"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("portvane-run"));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("time"), seconds);

    xml.writeStartElement(QStringLiteral("testsuite"));
    xml.writeAttribute(QStringLiteral("name"), XmlSafe(summary.scriptName));
    xml.writeAttribute(QStringLiteral("tests"), QString::number(tests));
    xml.writeAttribute(QStringLiteral("failures"), QString::number(failures));
    xml.writeAttribute(QStringLiteral("errors"), QString::number(errors));
    xml.writeAttribute(QStringLiteral("skipped"), QStringLiteral("0"));
    xml.writeAttribute(QStringLiteral("time"), seconds);
    // The start time is written in UTC, in ISO 8601 form.
    xml.writeAttribute(QStringLiteral("timestamp"), summary.started.toUTC().toString(Qt::ISODate));
    xml.writeAttribute(QStringLiteral("hostname"), QSysInfo::machineHostName());
    xml.writeStartElement(QStringLiteral("properties"));
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("link"));
    xml.writeAttribute(QStringLiteral("value"), XmlSafe(summary.link));
    xml.writeEndElement();
    // The fault property appears only when the run ended early.
    if (!summary.fault.isEmpty()) {
        xml.writeStartElement(QStringLiteral("property"));
        xml.writeAttribute(QStringLiteral("name"), QStringLiteral("fault"));
        xml.writeAttribute(QStringLiteral("value"), XmlSafe(summary.fault));
        xml.writeEndElement();
    }
    xml.writeEndElement();  // properties

    for (const StepResult& r : results) {
        const bool inError = r.outcome == StepResult::Outcome::Error;
        if (!r.expect && !inError) {
            continue;
        }
        xml.writeStartElement(QStringLiteral("testcase"));
        xml.writeAttribute(QStringLiteral("classname"), XmlSafe(ClassName(summary.scriptName)));
        xml.writeAttribute(QStringLiteral("name"), XmlSafe(CaseName(r)));
        // A pass with a response time reports that time; every other case reports the step's
        // elapsed time. 0.412 ms becomes "0.000412" seconds.
        const double ms =
            r.outcome == StepResult::Outcome::Passed && r.responseMs ? *r.responseMs : r.elapsedMs;
        xml.writeAttribute(QStringLiteral("time"), QString::number(ms / 1000.0, 'f', 6));
        if (r.outcome == StepResult::Outcome::Failed || inError) {
            // Errors and failures differ only in element name: both carry the detail as the
            // message and "FILE:LINE: SOURCE", then the detail, as the body.
            xml.writeStartElement(inError ? QStringLiteral("error") : QStringLiteral("failure"));
            xml.writeAttribute(QStringLiteral("message"), XmlSafe(r.detail));
            xml.writeCharacters(XmlSafe(QStringLiteral("%1:%2: %3\n%4")
                                            .arg(summary.scriptName)
                                            .arg(r.line)
                                            .arg(r.source, r.detail)));
            xml.writeEndElement();
        }
        xml.writeEndElement();  // testcase
    }
    xml.writeEndElement();  // testsuite
    xml.writeEndElement();  // testsuites
    xml.writeEndDocument();
    // What the device refuses shows only as the buffer goes out: flush before judging.
    bool written = !xml.hasError() && (inPlace ? file.flush() : saved.commit());
    // Closing flushes what is left and can fail by itself, so in place the device's error is
    // checked again after close.
    if (inPlace) {
        file.close();
        written = written && file.error() == QFileDevice::NoError;
    }
    if (!written) {
        *error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace pv::run
