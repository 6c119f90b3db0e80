/*
 * Turns the argument list into one of three outcomes: run with an optional port and line settings,
 * print help or version text, or fail with a localized message and the usage exit code.
 * ParseCommandLine registers the help and version options, plus the toolkit's own options, on a
 * QCommandLineParser so the toolkit options pass through without being rejected. When parsing
 * fails, ErrorText goes back to the raw arguments to find which one was typed wrongly and picks
 * the matching localized sentence. The language index comes from the locale variables and indexes
 * every text table. Line settings are checked here so an impossible one fails at once.
 */
#include "command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <algorithm>
#include <iterator>

#include "lang/captions.h"
#include "lang/languages.h"
#include "links/line_settings.h"
#include "open_failure_text.h"

namespace pv {

namespace {

// QApplication reads these itself; a user may pass them as to any program of this toolkit.
const char* const kToolkitValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",     "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "style",         "stylesheet", "display",
};
// Toolkit options that take no value.
const char* const kToolkitFlags[] = {"reverse", "widgetcount"};
// The program's own flags in short and long spelling, which IsFlag uses to report a value given to
// them.
const char* const kOwnFlags[] = {"h", "help", "v", "version"};

// Compares the name with each C string in [first, last) through QLatin1String, without building a
// QString for each one.
bool IsOneOf(const QString& name, const char* const* first, const char* const* last) {
    return std::any_of(first, last, [&](const char* n) { return name == QLatin1String(n); });
}

bool IsFlag(const QString& name) {
    return IsOneOf(name, std::begin(kOwnFlags), std::end(kOwnFlags)) ||
           IsOneOf(name, std::begin(kToolkitFlags), std::end(kToolkitFlags));
}

bool TakesValue(const QString& name) {
    return IsOneOf(name, std::begin(kToolkitValueOptions), std::end(kToolkitValueOptions));
}

// The options as typed, up to "--", each with its name (dashes and any "=value" cut off).
struct TypedOption {
    QString typed;
    QString name;
    bool hasValue;
    bool last;
};

// Starts at index 1 to skip the program path and stops at "--", after which every argument is
// positional. A lone "-" and arguments without a leading dash are skipped as positional.
QList<TypedOption> TypedOptions(const QStringList& arguments) {
    QList<TypedOption> out;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) {
            break;
        }
        if (a.size() < 2 || !a.startsWith(u'-')) {
            continue;
        }
        // For example, "--style=fusion" gives bare "style=fusion" and eq 5, so name is "style",
        // typed is "--style" and hasValue is true. For "-h", eq is -1 and left(-1) keeps the whole
        // "h".
        const QString bare = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype eq = bare.indexOf(u'=');
        // last marks the final argument. Only there can a value-taking option lack its value,
        // because anywhere else the parser takes the next argument as the value.
        out.append({a.section(u'=', 0, 0), bare.left(eq), eq >= 0, i + 1 == arguments.size()});
    }
    return out;
}

// The parser's own error texts are English only; this says the same in the user's language.
QString ErrorText(const QCommandLineParser& parser, const QStringList& arguments, int lang) {
    const CommandLineTextTable& t = CommandLineTexts();
    const QList<TypedOption> typed = TypedOptions(arguments);
    // The parser reports unknown names without their dashes. The loop finds how the user wrote the
    // name so the message quotes "--foo" rather than "foo", and it falls back to the bare name if
    // no match is found.
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().first();
        for (const TypedOption& o : typed) {
            if (o.name == name) {
                return t.strCliUnknownOption[lang].arg(o.typed);
            }
        }
        return t.strCliUnknownOption[lang].arg(name);
    }
    for (const TypedOption& o : typed) {
        // For example "--help=1" or "-reverse=x".
        if (IsFlag(o.name) && o.hasValue) {
            return t.strCliNoValueAllowed[lang].arg(o.typed);
        }
        if (TakesValue(o.name) && !o.hasValue && o.last) {
            return t.strCliValueMissing[lang].arg(o.typed);
        }
    }
    return parser.errorText();  // not reached with the options above
}

QString Row(const QString& left, const QString& right) {
    // Pads the left column to 15 characters; a longer left text pushes the right one over. An
    // empty left text gives an indented continuation row.
    return QStringLiteral("  ") + left.leftJustified(15) + right + u'\n';
}

QString HelpText(const QString& program, int lang) {
    const CommandLineTextTable& t = CommandLineTexts();
    QString s =
        t.strCliUsage[lang].arg(program) + u'\n' + t.strCliSummary[lang] + QStringLiteral("\n\n");
    s += t.strCliArguments[lang] + u'\n';
    s += Row(QStringLiteral("PORT"), t.strCliPortArgument[lang]);
    s += Row(QStringLiteral("SETTINGS"), t.strCliSettingsArgument[lang]);
    s += Row(QString(), t.strCliNothingOpened[lang].arg(LanguageTexts().strOpenPort[lang]));
    s += u'\n' + t.strCliOptions[lang] + u'\n';
    s += Row(QStringLiteral("-h, --help"), t.strCliHelpOption[lang]);
    s += Row(QStringLiteral("-v, --version"), t.strCliVersionOption[lang]);
    return s;
}

// The version macro is joined to the literal at compile time.
QString VersionText(int lang) {
    return QStringLiteral("Portvane " PORTVANE_VERSION "\nCopyright 2026 TALVEX\n") +
           CommandLineTexts().strCliLicense[lang] + u'\n';
}

int LanguageOfLocaleName(const QByteArray& value) {
    // "zh_TW.UTF-8", "zh_HK@stroke": the language and territory are what count.
    const QByteArray name = value.split('.').first().split('@').first();
    if (name == "zh_CN" || name == "zh_SG") {
        return kSimplifiedChinese;
    }
    if (name == "zh_TW" || name == "zh_HK" || name == "zh_MO") {
        return kTraditionalChinese;
    }
    return kEnglish;
}

}  // namespace

int LanguageIndexForLocale(const QByteArray& lcAll, const QByteArray& lcMessages,
                           const QByteArray& lang) {
    // The first non-empty variable decides, even when it names a language without texts: LC_ALL=C
    // with LANG=zh_CN gives English.
    for (const QByteArray* v : {&lcAll, &lcMessages, &lang}) {
        if (!v->isEmpty()) {
            return LanguageOfLocaleName(*v);
        }
    }
    return kEnglish;
}

int LanguageIndexForEnvironment() {
    return LanguageIndexForLocale(qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG"));
}

CommandLine ParseCommandLine(const QStringList& arguments, int lang) {
    // An empty argument list or an empty program path falls back to a fixed name for use in
    // messages.
    const QString program = arguments.isEmpty() || arguments.first().isEmpty()
                                ? QStringLiteral("portvane")
                                : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    // Single-dash long options, as the toolkit's own (-platform, -style) are written.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    parser.addOption(help);
    parser.addOption(version);
    for (const char* name : kToolkitValueOptions) {
        // The value name only makes the option take a value. It is never shown, because help text
        // is built by HelpText.
        parser.addOption(QCommandLineOption(QString::fromLatin1(name), {}, QStringLiteral("x")));
    }
    for (const char* name : kToolkitFlags) {
        parser.addOption(QCommandLineOption(QString::fromLatin1(name)));
    }

    CommandLine result;
    const CommandLineTextTable& t = CommandLineTexts();
    // Fills result as a failure with the try-help line appended and returns a copy, so callers
    // write return fail(...).
    auto fail = [&](const QString& message) {
        result.action = CommandLine::Action::Fail;
        result.exitCode = kExitUsage;
        result.text = program + QStringLiteral(": ") + message + u'\n' +
                      t.strCliTryHelp[lang].arg(program) + u'\n';
        return result;
    };
    if (!parser.parse(arguments)) {
        return fail(ErrorText(parser, arguments, lang));
    }
    // Help wins when both are given, and exitCode stays 0.
    if (parser.isSet(help) || parser.isSet(version)) {
        result.action = CommandLine::Action::Print;
        result.text = parser.isSet(help) ? HelpText(program, lang) : VersionText(lang);
        return result;
    }
    const QStringList positional = parser.positionalArguments();
    // At most two positionals are accepted; the third one is quoted in the message.
    if (positional.size() > 2) {
        return fail(t.strCliTooManyArguments[lang].arg(positional[2]));
    }
    // Settings that could never open are said at once, not put on the COM page for later.
    const QString settings = positional.value(1);
    LineSettingsFault fault;
    // Converted to the local 8-bit encoding because the settings parser works on std::string.
    if (!settings.isEmpty() && !ParseLineSettings(settings.toLocal8Bit().toStdString(), &fault)) {
        return fail(LineSettingsFaultText(fault, lang));
    }
    // Both are empty when absent. The settings are kept as typed, not in parsed form.
    result.portName = positional.value(0);
    result.lineSettings = settings;
    return result;
}

}  // namespace pv
