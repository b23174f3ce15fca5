#include "util/ProgramOptions.h"

#include "net/ServiceAddresses.h"
#include "support/TestFiles.h"
#include "util/IniLines.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestOptions : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsFollowTheLocale_data();
    void defaultsFollowTheLocale();
    void readsTheFile_data();
    void readsTheFile();
    void unusableAddressesAreToldNotReplaced_data();
    void unusableAddressesAreToldNotReplaced();
    void writesEveryKeyAndReadsItBack();
    void savingRewritesOnlyWhatChanged_data();
    void savingRewritesOnlyWhatChanged();
    void writingKeepsTheWindowsPlaces();
    void valuesReadBackAsQSettingsReadsThem_data();
    void valuesReadBackAsQSettingsReadsThem();
    void unreadableFileIsNeverWritten();
    void unusableAddressStaysAsWritten();
    void writeFailureIsReported();
};

namespace {

// The README's example of the file, comments and all.
const QByteArray CommentedFile =
    "[HotTrends]\r\n"
    "Source=trending          ; trending | classic\r\n"
    "Geo=US,GB                ; country codes\r\n"
    "[Suggest]\r\n"
    "Engine=google            ; google | youtube | bing | duckduckgo | amazon\r\n"
    "Language=en\r\n"
    "Country=US\r\n"
    "PauseMin=0\r\n"
    "PauseMax=7\r\n"
    "; the user's own note\r\n"
    "\r\n"
    "[Endpoints]              ; base addresses (tests, mirrors)\r\n"
    "Trends=https://trends.google.com\r\n"
    "GoogleSuggest=https://suggestqueries.google.com\r\n"
    "Bing=https://api.bing.com\r\n"
    "DuckDuckGo=https://duckduckgo.com\r\n"
    "Amazon=https://completion.amazon.com\r\n"
    "[Look]\r\n"
    "Theme=system\r\n"
    "[window]\r\n"
    "historyPanel=true\r\n";

} // namespace

void TestOptions::defaultsFollowTheLocale_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("language");
    QTest::newRow("German, Germany") << QLocale(QLocale::German, QLocale::Germany) << u"DE"_s << u"de"_s;
    QTest::newRow("English, UK") << QLocale(QLocale::English, QLocale::UnitedKingdom) << u"GB"_s << u"en"_s;
    QTest::newRow("C locale: US, English") << QLocale::c() << u"US"_s << u"en"_s;
}

void TestOptions::defaultsFollowTheLocale()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, country);
    QFETCH(QString, language);
    QTemporaryDir folder;
    const ProgramOptions options = ReadProgramOptions(folder.filePath(OptionsFileName), locale);
    QCOMPARE(options.geo, QStringList{country});
    QCOMPARE(options.country, country);
    QCOMPARE(options.language, language);
    QCOMPARE(options.trendSource, TrendSource::Trending);
    QCOMPARE(options.engine, SuggestEngine::Google);
    QCOMPARE(options.pauseMin, 0);
    QCOMPARE(options.pauseMax, 7);
    QCOMPARE(options.endpoints, ServiceEndpoints());
}

void TestOptions::readsTheFile_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ProgramOptions>("expected");

    const ProgramOptions us = ProgramOptions::defaults(QLocale::c());
    ProgramOptions all = us;
    all.trendSource = TrendSource::Classic;
    all.geo = {u"US"_s, u"GB"_s};
    all.engine = SuggestEngine::DuckDuckGo;
    all.language = u"fr"_s;
    all.country = u"CA"_s;
    all.pauseMin = 2;
    all.pauseMax = 9;
    all.endpoints.trends = u"http://127.0.0.1:8080"_s;
    all.endpoints.amazon = u"https://mirror.example/amazon"_s;
    all.theme = LookTheme::Dark;
    QTest::newRow("every key") << QByteArray("[Look]\nTheme=Dark\n[HotTrends]\nSource=classic\nGeo=US, gb\n"
                                             "[Suggest]\nEngine=DuckDuckGo\nLanguage=FR\nCountry=ca\n"
                                             "PauseMin=2\nPauseMax=9\n"
                                             "[Endpoints]\nTrends=http://127.0.0.1:8080/\n"
                                             "Amazon=https://mirror.example/amazon\n")
                               << all;

    QTest::newRow("unknown values fall back one by one")
        << QByteArray(
               "[HotTrends]\nSource=hourly\nGeo=USA,1,\n[Suggest]\nEngine=altavista\nLanguage=english\n"
               "Country=U\nPauseMin=-1\nPauseMax=lots\n[Endpoints]\nBing=\n[Look]\nTheme=purple\n")
        << us;

    ProgramOptions swapped = us;
    swapped.pauseMin = 5;
    swapped.pauseMax = 5;
    QTest::newRow("a maximum below the minimum is raised to it")
        << QByteArray("[Suggest]\nPauseMin=5\nPauseMax=3\n") << swapped;

    ProgramOptions geo = us;
    geo.geo = {u"DE"_s, u"FR"_s};
    QTest::newRow("repeated countries once") << QByteArray("[HotTrends]\nGeo=de,FR,DE\n") << geo;
    QTest::newRow("not an INI file") << QByteArray("\x01\x02garbage\n=\n[") << us;

    ProgramOptions commented = us;
    commented.geo = {u"US"_s, u"GB"_s};
    QTest::newRow("comments after the values") << CommentedFile << commented;
    ProgramOptions quoted = us;
    quoted.geo = {u"DE"_s, u"AT"_s};
    quoted.endpoints.bing = u"http://[::1]:8080/b;c"_s;
    QTest::newRow("quoted values, as QSettings wrote them")
        << QByteArray(
               "\xEF\xBB\xBF[HotTrends]\nGeo=\"DE,AT\"\n[Endpoints]\nBing = \"http://[::1]:8080/b;c\" ; c\n")
        << quoted;
}

void TestOptions::readsTheFile()
{
    QFETCH(QByteArray, text);
    QFETCH(ProgramOptions, expected);
    QTemporaryDir folder;
    writeFile(folder.filePath(OptionsFileName), text);
    QVERIFY(ReadProgramOptions(folder.filePath(OptionsFileName), QLocale::c()) == expected);
}

void TestOptions::unusableAddressesAreToldNotReplaced_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key");    // the key told, empty for the whole file
    QTest::addColumn<QString>("reason"); // a piece of the reason

    const auto bing = [](const QByteArray& value) {
        return "[Suggest]\nEngine=bing\n[Endpoints]\nBing=" + value;
    };
    QTest::newRow("file://") << bing("file:///etc/passwd") << u"Endpoints/Bing"_s << u"not file:"_s;
    QTest::newRow("ftp://") << bing("ftp://bing.example") << u"Endpoints/Bing"_s << u"not ftp:"_s;
    QTest::newRow("data:") << bing("data:text/plain,hello") << u"Endpoints/Bing"_s << u"not data:"_s;
    QTest::newRow("port out of range") << bing("http://127.0.0.1:99999") << u"Endpoints/Bing"_s
                                       << u"port 99999 is not a number from 1 to 65535"_s;
    QTest::newRow("port 0") << bing("http://127.0.0.1:0/") << u"Endpoints/Bing"_s << u"port 0"_s;
    QTest::newRow("query glued to the path")
        << bing("http://127.0.0.1:8080/osjson?x=1") << u"Endpoints/Bing"_s << u"no query"_s;
    QTest::newRow("fragment") << bing("https://mirror.example/#top") << u"Endpoints/Bing"_s << u"fragment"_s;
    QTest::newRow("user and password")
        << bing("https://me:secret@mirror.example") << u"Endpoints/Bing"_s << u"user name or password"_s;
    QTest::newRow("no protocol") << bing("mirror.example:8080") << u"Endpoints/Bing"_s
                                 << u"neither http:// nor https://"_s;
    QTest::newRow("no host") << bing("http://:8080/x") << u"Endpoints/Bing"_s << u"no host"_s;
    QTest::newRow("a space inside") << bing("http://mirror example") << u"Endpoints/Bing"_s
                                    << u"not a valid"_s;
    QTest::newRow("trends") << QByteArray("[Endpoints]\nTrends=ftp://x\n") << u"Endpoints/Trends"_s
                            << u"ftp"_s;
    QByteArray utf16("\xFF\xFE");
    for (const char c : QByteArray("[Endpoints]\r\nBing=http://127.0.0.1:8080\r\n"))
        utf16 += QByteArray(1, c) + '\0';
    QTest::newRow("UTF-16 file") << utf16 << QString() << u"not UTF-8 text"_s;
    const char binary[] = "\x7F"
                          "ELF\x02\x01\x01\0\0\0[Endpoints]\nBing=http://127.0.0.1:8080\n";
    QTest::newRow("binary file") << QByteArray(binary, sizeof binary - 1) << QString()
                                 << u"UTF-16 or binary"_s;
}

void TestOptions::unusableAddressesAreToldNotReplaced()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    const QString path = folder.filePath(OptionsFileName);
    writeFile(path, text);
    ProgramOptions options = ReadProgramOptions(path, QLocale::c());

    QCOMPARE(options.problems.size(), 1);
    const OptionsProblem problem = options.problems.first();
    QCOMPARE(problem.key, key);
    QVERIFY2(problem.reason.contains(reason), qPrintable(problem.reason));
    const QString told = OptionsProblemText(problem);
    QVERIFY2(told.startsWith(u"quillory.ini: "_s) && !told.contains(u'\n'), qPrintable(told));
    if (!key.isEmpty())
        QVERIFY2(told.contains(u"[Endpoints] "_s + key.mid(10) + u'='), qPrintable(told));

    // No public service stands in: the address stays empty, and the service is told to be unusable.
    const ServiceEndpoints defaults;
    const bool wholeFile = key.isEmpty();
    const QList<std::pair<QString, QString ServiceEndpoints::*>> keys{
        {u"Endpoints/Trends"_s, &ServiceEndpoints::trends},
        {u"Endpoints/GoogleSuggest"_s, &ServiceEndpoints::googleSuggest},
        {u"Endpoints/Bing"_s, &ServiceEndpoints::bing},
        {u"Endpoints/DuckDuckGo"_s, &ServiceEndpoints::duckDuckGo},
        {u"Endpoints/Amazon"_s, &ServiceEndpoints::amazon}};
    for (const auto& [name, member] : keys) {
        const bool blocked = wholeFile || name == key;
        QCOMPARE(options.endpoints.*member, blocked ? QString() : defaults.*member);
    }
    options.engine = SuggestEngine::Bing;
    QCOMPARE(SuggestAddressProblem(options).has_value(), wholeFile || key == u"Endpoints/Bing"_s);
    options.engine = SuggestEngine::Classic;
    QVERIFY(!SuggestAddressProblem(options));
    options.trendSource = TrendSource::Trending;
    QCOMPARE(TrendsAddressProblem(options).has_value(), wholeFile || key == u"Endpoints/Trends"_s);
    options.trendSource = TrendSource::Classic;
    QVERIFY(!TrendsAddressProblem(options));
    QVERIFY(!ChosenServiceAddresses(options.endpoints).contains(QString()));
}

void TestOptions::writesEveryKeyAndReadsItBack()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(OptionsFileName);
    ProgramOptions options = ProgramOptions::defaults(QLocale::c());
    options.geo = {u"US"_s, u"GB"_s};
    options.engine = SuggestEngine::YouTube;
    options.pauseMax = 12;
    options.theme = LookTheme::Light;
    QCOMPARE(WriteProgramOptions(path, options), QString());
    QVERIFY(ReadProgramOptions(path, QLocale(QLocale::German, QLocale::Germany)) == options);

    const QString written = QString::fromUtf8(readFile(path));
    for (const QString& line :
         {u"[HotTrends]"_s, u"Source=trending"_s, u"Geo=US, GB"_s, u"[Suggest]"_s, u"Engine=youtube"_s,
          u"Language=en"_s, u"Country=US"_s, u"PauseMin=0"_s, u"PauseMax=12"_s, u"[Endpoints]"_s,
          u"Trends=https://trends.google.com"_s, u"GoogleSuggest=https://suggestqueries.google.com"_s,
          u"Bing=https://api.bing.com"_s, u"DuckDuckGo=https://duckduckgo.com"_s,
          u"Amazon=https://completion.amazon.com"_s, u"[Look]"_s, u"Theme=light"_s})
        QVERIFY2(written.contains(line), qPrintable(line + u" in:\n"_s + written));
}

void TestOptions::savingRewritesOnlyWhatChanged_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");

    // Each changed value in its line, its comment at the same column; every other line as it was.
    QTest::newRow("the README's file")
        << CommentedFile
        << QByteArray(CommentedFile)
               .replace("Source=trending          ;", "Source=classic           ;")
               .replace("Geo=US,GB                ;", "Geo=DE                   ;")
               .replace("Engine=google            ;", "Engine=duckduckgo        ;")
               .replace("PauseMax=7", "PauseMax=12");
    const QByteArray endpoints =
        "[Endpoints]\nTrends=https://trends.google.com\n"
        "GoogleSuggest=https://suggestqueries.google.com\nBing=https://api.bing.com\n"
        "DuckDuckGo=https://duckduckgo.com\nAmazon=https://completion.amazon.com\n";
    // A file with every key, the lines of the choices the test makes given.
    const auto complete = [&endpoints](const QByteArray& hotTrends, const QByteArray& suggest) {
        return "[HotTrends]\n" + hotTrends + "[Suggest]\n" + suggest +
               "Language=en\nCountry=US\nPauseMin=0\n" + endpoints + "[Look]\nTheme=system\n";
    };
    const QByteArray chosen = "Source=classic\nGeo=DE\n";
    QTest::newRow("a value longer than its room keeps a space before its comment")
        << complete(chosen, "Engine=bing ;x\nPauseMax=12\n")
        << complete(chosen, "Engine=duckduckgo ;x\nPauseMax=12\n");
    QTest::newRow("the same choice written otherwise stays as written")
        << complete("Source= CLASSIC \nGeo=de\n", "Engine=DuckDuckGo\nPauseMax=12\n")
        << complete("Source= CLASSIC \nGeo=de\n", "Engine=DuckDuckGo\nPauseMax=12\n");
    QTest::newRow("a value that cannot be read is replaced")
        << complete("Source=hourly ; old\nGeo=USA\n", "Engine=duckduckgo\nPauseMax=x\n")
        << complete("Source=classic ; old\nGeo=DE\n", "Engine=duckduckgo\nPauseMax=12\n");
    QTest::newRow("a key twice: both lines")
        << complete(chosen, "Engine=bing\nEngine=amazon\nPauseMax=12\n")
        << complete(chosen, "Engine=duckduckgo\nEngine=duckduckgo\nPauseMax=12\n");
    QTest::newRow("keys the file lacks go after the others of their section, sections at the end")
        << QByteArray("; mine\n[Suggest]\nEngine=bing\n\n[Other]\nx=1")
        << "; mine\n[Suggest]\nEngine=duckduckgo\nLanguage=en\nCountry=US\nPauseMin=0\nPauseMax=12\n\n"
           "[Other]\nx=1\n\n[HotTrends]\nSource=classic\nGeo=DE\n\n" +
               endpoints + "\n[Look]\nTheme=system\n";
}

void TestOptions::savingRewritesOnlyWhatChanged()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    const QString path = folder.filePath(OptionsFileName);
    writeFile(path, before);
    ProgramOptions options = ReadProgramOptions(path, QLocale::c());
    options.trendSource = TrendSource::Classic;
    options.geo = {u"DE"_s};
    options.engine = SuggestEngine::DuckDuckGo;
    options.pauseMax = 12;

    QCOMPARE(WriteProgramOptions(path, options), QString());
    QCOMPARE(readFile(path), after);
    QVERIFY(ReadProgramOptions(path, QLocale::c()) == options);
    // Saving the same options again changes nothing.
    QCOMPARE(WriteProgramOptions(path, options), QString());
    QCOMPARE(readFile(path), after);
}

void TestOptions::writingKeepsTheWindowsPlaces()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(OptionsFileName);
    writeFile(path, "[window]\nhistoryPanel=true ; the panel\n[Suggest]\nEngine=bing\nObsolete=1\n");
    QCOMPARE(WriteProgramOptions(path, ProgramOptions::defaults(QLocale::c())), QString());
    QCOMPARE(WriteOptionsValue(path, u"window/historyPanel"_s, false), QString());
    QCOMPARE(WriteOptionsValue(path, u"window/historyColumns"_s, QStringList{u"firstSeen"_s, u"peak"_s}),
             QString());
    const QByteArray written = readFile(path);
    QVERIFY2(written.startsWith("[window]\nhistoryPanel=false ; the panel\nhistoryColumns=firstSeen, peak\n"
                                "[Suggest]\nEngine=google\nObsolete=1\n"),
             written.constData());
    const QSettings settings(path, QSettings::IniFormat);
    QCOMPARE(settings.value(u"window/historyPanel"_s).toBool(), false);
    QCOMPARE(settings.value(u"window/historyColumns"_s).toStringList(),
             (QStringList{u"firstSeen"_s, u"peak"_s}));
}

void TestOptions::valuesReadBackAsQSettingsReadsThem_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::newRow("plain") << QVariant(u"dark"_s);
    QTest::newRow("semicolon, comma, quote, backslash") << QVariant(u"http://m.example/a;b,c \"d\" e\\f"_s);
    QTest::newRow("spaces at the ends, a leading @") << QVariant(u" @x "_s);
    QTest::newRow("not ASCII") << QVariant(u"München – 日本"_s);
    QTest::newRow("empty") << QVariant(QString());
    QTest::newRow("a list with commas in it") << QVariant(QStringList{u"a,b"_s, u"c"_s, u" d;"_s});
    QTest::newRow("an empty list") << QVariant(QStringList());
    QTest::newRow("a list of one") << QVariant(QStringList{u"first"_s});
}

void TestOptions::valuesReadBackAsQSettingsReadsThem()
{
    QFETCH(QVariant, value);
    QTemporaryDir folder;
    const QString path = folder.filePath(OptionsFileName);
    writeFile(path, "[window]\nkey=old ; a comment\n");
    QCOMPARE(WriteOptionsValue(path, u"window/key"_s, value), QString());
    // The window reads its keys through QSettings, the options through the line reader: both agree.
    const QSettings settings(path, QSettings::IniFormat);
    const QVariant read = settings.value(u"window/key"_s);
    if (value.typeId() == QMetaType::QStringList) {
        QCOMPARE(read.toStringList(), value.toStringList());
        QCOMPARE(IniLines(readFile(path)).value(u"window"_s, u"key"_s), value.toStringList().join(u','));
    } else {
        QCOMPARE(read.toString(), value.toString());
        QCOMPARE(IniLines(readFile(path)).value(u"window"_s, u"key"_s), value.toString());
    }
    QVERIFY2(readFile(path).contains(" ; a comment\n"), readFile(path).constData());
}

void TestOptions::unreadableFileIsNeverWritten()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(OptionsFileName);
    const QByteArray utf16("\xFF\xFE[\0H\0o\0t\0T\0r\0e\0n\0d\0s\0]\0");
    writeFile(path, utf16);
    const QString error = WriteProgramOptions(path, ProgramOptions::defaults(QLocale::c()));
    QVERIFY2(error.startsWith(u"Could not write \"quillory.ini\": it is not UTF-8 text"_s),
             qPrintable(error));
    QVERIFY(!WriteOptionsValue(path, u"window/historyPanel"_s, true).isEmpty());
    QCOMPARE(readFile(path), utf16);
}

void TestOptions::unusableAddressStaysAsWritten()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(OptionsFileName);
    const QByteArray before = "[Endpoints]\nBing=ftp://bing.example   ; my mirror\n";
    writeFile(path, before);
    ProgramOptions options = ReadProgramOptions(path, QLocale::c());
    options.engine = SuggestEngine::YouTube;
    QCOMPARE(WriteProgramOptions(path, options), QString());
    QVERIFY2(readFile(path).startsWith(before), readFile(path).constData());
    QVERIFY(ReadProgramOptions(path, QLocale::c()) == options);

    // Another address chosen for it replaces it.
    options.endpoints.bing = u"https://mirror.example/bing"_s;
    QCOMPARE(WriteProgramOptions(path, options), QString());
    QVERIFY2(readFile(path).startsWith("[Endpoints]\nBing=https://mirror.example/bing ; my mirror\n"),
             readFile(path).constData());
}

void TestOptions::writeFailureIsReported()
{
    QTemporaryDir folder;
    // A folder where the file should be cannot be replaced.
    QVERIFY(QDir(folder.path()).mkdir(OptionsFileName));
    QVERIFY(!WriteProgramOptions(folder.filePath(OptionsFileName), ProgramOptions()).isEmpty());
}

QTEST_GUILESS_MAIN(TestOptions)
#include "tst_options.moc"
