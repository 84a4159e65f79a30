// The object store, on a file and on a database server alike: comparison and Like patterns as the
// original engine did them, values found as typed, the shared lookups, identifiers, counting and
// writing, and two processes making objects at once (this program started again as the second
// writer). On a file: which files it refuses, and the stock sqlite3 shell writing the same file
// without putting the search index out of step. On a server: naming it, passwords, roles, edits
// that meet, a connection lost, and the same answers as a file to many questions on generated data.

#include "fakes.h"
#include "files.h"
#include "pgserver.h"
#include "store/store.h"

#include <QtTest>
#include <SQLiteCpp/SQLiteCpp.h>
#include <libpq-fe.h>
#include <random>
#include <thread>

using namespace olv;
using olv::test::bytesOf;

using test::FakeClock;

static QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// Straight SQL on a file, past the store, to set up what the store must cope with.
static void exec(const QString& path, const char* sql) {
    SQLite::Database(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE).exec(sql);
}

// The first column of the answer's rows, a line each, from a file or a server database.
static QString query(const QString& connection, const QString& sql) {
    if (isServerConnection(connection)) return test::PgServer::instance().exec(connection, sql);
    SQLite::Database raw(connection.toStdString(), SQLite::OPEN_READWRITE);
    SQLite::Statement q(raw, sql.toStdString());
    QStringList lines;
    while (q.executeStep()) lines << QString::fromStdString(q.getColumn(0).getString());
    return lines.join('\n');
}

// What the store does the same on either engine, run once on a file and once on a server.
class StoreTest : public QObject {
    Q_OBJECT
public:
    explicit StoreTest(bool server) : m_server(server) {}

private:
    const bool m_server;
    QTemporaryDir m_dir;
    QString m_path; // the connection: a file's path, or a new database on the server per test

    Database db() { return Database(m_path); }
    void add(const QList<Row>& rows) { db().appendAll(rows); }
    QStringList find(const QString& text, bool containing = false) { return db().findObjects(text, containing); }

private slots:
    void initTestCase() {
        if (m_server) OLV_NEEDS_SERVER();
        qInfo("on %s", m_server ? "a server" : "a file");
    }
    void init() {
        if (m_server) {
            m_path = test::PgServer::instance().newDatabase();
            Database made(m_path); // the table, as an administrator would make it
            return;
        }
        m_path = m_dir.filePath("Olv.mdb");
        QFile::remove(m_path); // each test starts from an empty store
        Store::createIfMissing(m_path);
    }

    void equalityIgnoresCaseInEveryAlphabet_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("searched");
        QTest::newRow("Greek final sigma") << u("ΟΔΟΣ") << u("οδος");
        QTest::newRow("Georgian") << u("ᲛᲐᲠᲘᲐᲛ") << u("მარიამ");
        QTest::newRow("Osage, past 16 bits") << u("\U000104D8\U000104D9\U000104DA") << u("\U000104B0\U000104B1\U000104B2");
        QTest::newRow("Kelvin sign") << u("\u212Aelvin") << u("kelvin");
        QTest::newRow("long s") << u("\u017Fun") << u("SUN");
        QTest::newRow("one letter") << u("Ж") << u("ж");
    }
    void equalityIgnoresCaseInEveryAlphabet() {
        QFETCH(QString, stored);
        QFETCH(QString, searched);
        add({{"OlObjNoise", kName, "noise"}, {"OlObjA", kName, stored}});
        QCOMPARE(find(searched), QStringList{"OlObjA"});
        QCOMPARE(find(searched, true), QStringList{"OlObjA"});
        QCOMPARE(db().FindClassId(searched), kNotAvailable); // a plain object is no class
        add({{"OlObjC", kTOO, kClassValue}, {"OlObjC", kName, stored}});
        QCOMPARE(db().FindClassId(searched), QStringLiteral("OlObjC"));
    }

    // Each pattern, searched as contained, finds the first value and not the second.
    void likePatterns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("hit");
        QTest::addColumn<QString>("miss");
        QTest::newRow("*") << "ab*ef" << "ABXYZEF" << "efab";
        QTest::newRow("?") << "c?t" << u("cät") << "ct";
        QTest::newRow("#") << "R2#" << "R22" << "R2D2";
        QTest::newRow("[abc]") << "gr[ae]y" << "GRAY" << "groy";
        QTest::newRow("[a-z]") << "[A-C]at" << "bat" << "rat";
        QTest::newRow("[!abc]") << "[!b]at" << "rat" << "Bat";
        QTest::newRow("range bounds as typed") << "x[Z-a]" << "x_" << "xb"; // Z, [, \, ], ^, _, `, a
        QTest::newRow("range past the letters") << "y[A-z]" << "y^" << "y{";
        QTest::newRow("[*]") << "5[*]3" << "5*3" << "523";
        QTest::newRow("[?]") << "why[?]" << "why?" << "whyy";
        QTest::newRow("[#]") << "[#]1" << "#1" << "21";
        QTest::newRow("[[]") << "[[]x]" << "[x]" << "x]";
        QTest::newRow("accents are no case") << "apfel" << "APFEL" << u("äpfel");
        QTest::newRow("SQL % is plain") << "%" << "5%" << "abc";
        QTest::newRow("backslash") << "\\" << "a\\b" << "ab";
        QTest::newRow("short, long s") << "SU" << u("X\u017Fu") << "xyz";
        QTest::newRow("Kelvin sign in LIKE") << "ke?" << u("\u212AEY") << "kyy";
        QTest::newRow("LIKE's own signs are plain") << "a_%b" << "xA_%B" << "aXYb";
        QTest::newRow("long text through the trigrams") << u("äpfelstrudel") << u("Warmer ÄPFELSTRUDEL") << "apfelstrudel";
        QTest::newRow("list narrowed by trigrams") << "str[aeiou]del" << "Strudel" << "strxdel";
    }
    void likePatterns() {
        QFETCH(QString, pattern);
        QFETCH(QString, hit);
        QFETCH(QString, miss);
        add({{"OlObjMiss", "p", miss}, {"OlObjHit", "p", hit}});
        QCOMPARE(find(pattern, true), QStringList{"OlObjHit"});
    }

    void unclosedBracketIsAPatternErrorNotACrash() {
        add({{"OlObjA", kName, "ab[cd"}});
        QVERIFY_THROWS_EXCEPTION(PatternError, find("ab[cd", true));
        QCOMPARE(find("ab[cd"), QStringList{"OlObjA"}); // exactly, a plain value
    }

    void exactMatchesWholeValuesContainingMatchesPartsInFirstStoredOrder() {
        QString big;
        for (int i = 0; i < 400; ++i) big += QStringLiteral("word%1 ").arg(i);
        const QString typed = "O'Brien said \"yes\"; DROP TABLE [DATA]; -- 100% a_b \\";
        // Identifiers that differ in letter case are one object; property names are not searched.
        add({{"OlObjB", kName, "Redwood"}, {"OlObjA", kName, "Red"}, {"OlObjC", "p", "bored"},
             {"OlObjB", "q", "RED"}, {"OLOBJA", "p", "red"}, {"OlObjD", kName, "re"},
             {"OlObjE", "text", big}, {"OlObjF", "redness", "x"}, {"OlObjG", typed, typed}});
        QCOMPARE(find("red"), (QStringList{"OlObjA", "OlObjB"}));
        QCOMPARE(find("e", true), (QStringList{"OlObjB", "OlObjA", "OlObjC", "OlObjD", "OlObjG"}));
        QCOMPARE(find("reD", true), (QStringList{"OlObjB", "OlObjA", "OlObjC"}));
        QCOMPARE(find(big.toUpper()), QStringList{"OlObjE"});
        QCOMPARE(find(big.mid(1000, 500), true), QStringList{"OlObjE"});
        QCOMPARE(find("word12 word13 word14 wordX", true), QStringList{});
        // Quotes, brackets and SQL are stored and found as typed.
        QCOMPARE(find(typed), QStringList{"OlObjG"});
        QCOMPARE(find("said \"yes\"; DROP", true), QStringList{"OlObjG"});
        QCOMPARE(db().GetPropertyValue("OlObjG", typed), typed);
    }

    void lookupsWithDuplicates() {
        add({{"OlObj1", kTOO, kClassValue}, {"OlObj1", kName, "URL"}, {"OlObj2", kTOO, kClassValue},
             {"OlObj2", kName, "url"}, {"OlObj2", kDescription, "Lamp"}, {"OlObjA", "img", "/a.jpg"},
             {"OlObjA", "IMG", "/b.jpg"}, {"OlObjA", "empty", ""}});
        const QString id = Store(m_path).open().FindClassId("Url");
        QVERIFY2(id == "OlObj1" || id == "OlObj2", qPrintable(id));
        QCOMPARE(db().FindClassId("Lamp"), kNotAvailable); // only its Name names a class
        QCOMPARE(Store(m_path).open().GetPropertyValue("olobja", "Img"), QStringLiteral("/a.jpg"));
        QCOMPARE(db().GetPropertyValue("OlObjA", "missing"), kNotAvailable);
        QCOMPARE(db().GetPropertyValue("OlObjA", "empty"), QString("")); // a value, not "N/A"
    }

    void aNewObjectIsNamedByTheSecondAndWaitsWhileItIsTaken() {
        FakeClock clock;
        clock.time = QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 400));
        auto nameRow = [](const QString& id) -> std::optional<QList<Row>> { return QList<Row>{{id, kName, "new"}}; };
        add({{"OLOBJ19991231235959", kName, "taken"}}); // taken in any letter case
        QCOMPARE(db().createObject(clock, nameRow), QStringLiteral("OlObj20000101000000"));
        QCOMPARE(clock.time, QDateTime(QDate(2000, 1, 1), QTime(0, 0))); // waited out the rest of the second
        QCOMPARE(db().rowsOf("OlObj20000101000000"), (QList<Row>{{"OlObj20000101000000", kName, "new"}}));
        // Refused by the caller: nothing is written.
        clock.time = clock.time.addSecs(5);
        QCOMPARE(db().createObject(clock, [](const QString&) -> std::optional<QList<Row>> { return std::nullopt; }),
                 QString());
        QCOMPARE(db().countObjects(), 2);
    }

    void countObjectsCountsEachObjectOnce() {
        QCOMPARE(db().countObjects(), 0);
        add({{"OlObjK", kTOO, kClassValue}, {"OlObjA", kTOO, "OlObjK"}, {"OLOBJA", "x", "1"},
             {u("Жук"), "p", "v"}, {u("жук"), "p", "v"}, {"as", "p", "v"}, {u("a\u017F"), "p", "v"},
             {u("\u212Aey"), "p", "v"}, {"KEY", "p", "v"}, {u("Äb1"), "p", "v"}, {u("äB1"), "p", "v"}});
        QCOMPARE(db().countObjects(), 6); // a class is an object too
    }

    void anObjectWhoseRowsAreAllDeletedIsGone() {
        add({{"OlObjK", kTOO, kClassValue}, {"OlObjK", kName, "Vanishing"},
             {"OlObjA", "colour", "Gone"}, {"OlObjB", "colour", "gone"}});
        query(m_path, "DELETE FROM DATA WHERE O IN ('OlObjA', 'OlObjK')");
        QCOMPARE(find("one", true), QStringList{"OlObjB"});
        QCOMPARE(db().countObjects(), 1);
        QCOMPARE(db().FindClassId("vanishing"), kNotAvailable);
    }

    void appendAllIsAllOrNothing() {
        if (m_server)
            query(m_path, "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF new.v = 'refused' "
                          "THEN RAISE EXCEPTION 'refused'; END IF; RETURN new; END $$; CREATE TRIGGER refuse BEFORE "
                          "INSERT ON data FOR EACH ROW EXECUTE FUNCTION refuse()");
        else
            exec(m_path, "CREATE TRIGGER refuse BEFORE INSERT ON DATA WHEN new.V = 'refused' "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        Database d = db();
        QVERIFY_THROWS_EXCEPTION(StoreError, d.appendAll({{"OlObjA", "x", "ok"}, {"OlObjA", "y", "refused"}}));
        QVERIFY(d.rowsOf("OlObjA").isEmpty());
        // The failed write leaves nothing behind that spoils the next one.
        d.appendAll({{"OlObjA", "x", "ok"}, {"OlObjA", "z", "kept"}});
        QCOMPARE(db().rowsOf("OlObjA"), (QList<Row>{{"OlObjA", "x", "ok"}, {"OlObjA", "z", "kept"}}));
    }

    // Many rows go in several to a statement: order, texts and the trigram index must not care
    // where one statement ends and the next begins.
    void manyRowsKeepTheirOrderAndAreMatchedAsAMultiset() {
        QList<Row> rows;
        for (int i = 0; i < 1234; ++i)
            rows.push_back({QStringLiteral("OlObj%1").arg(i / 4), QStringLiteral("p%1").arg(i % 4),
                            QStringLiteral("v%1 'x' \"y\" ü").arg(i)});
        add(rows);
        const QStringList stored = query(m_path, "SELECT V FROM DATA ORDER BY rowid").split('\n');
        QCOMPARE(stored.size(), 1234);
        QCOMPARE(stored.at(0), QStringLiteral("v0 'x' \"y\" ü"));
        QCOMPARE(stored.at(500), QStringLiteral("v500 'x' \"y\" ü"));
        QCOMPARE(stored.at(1233), QStringLiteral("v1233 'x' \"y\" ü"));
        QCOMPARE(find("v1233 'x", true), QStringList{"OlObj308"});

        // The same rows again, one of them three times more and one new: four are missing.
        QList<Row> again = rows;
        again << rows.at(700) << rows.at(700) << rows.at(700) << Row{"OlObjNew", kName, "new"};
        int calls = 0;
        QCOMPARE(db().addMissing(again, [&](double) { return ++calls > 0; }), qint64(4));
        QVERIFY(calls > 2);
        QCOMPARE(query(m_path, "SELECT count(*) FROM DATA WHERE V = 'v700 ''x'' \"y\" ü'"), QStringLiteral("4"));
        QCOMPARE(query(m_path, "SELECT count(*) FROM DATA"), QStringLiteral("1238"));

        // Called off while the rows are being added: none of them stays.
        QList<Row> fresh;
        for (int i = 0; i < 1200; ++i) fresh.push_back({"OlObjFresh", "p", QString::number(i)});
        QVERIFY_THROWS_EXCEPTION(Cancelled, db().addMissing(fresh, [](double share) { return share < 0.8; }));
        QCOMPARE(query(m_path, "SELECT count(*) FROM DATA"), QStringLiteral("1238"));
    }

    void twoProcessesMakingObjectsAtOnceGetDistinctIdentifiers() {
        // Both start from the same second and wait for nothing but each other.
        QList<QProcess*> makers;
        for (const char* who : {"first", "second"}) {
            auto p = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("OLV_MAKE_OBJECTS", m_path + QLatin1Char('|') + who);
            p->setProcessEnvironment(env);
            p->start(QCoreApplication::applicationFilePath(), {});
            makers << p;
        }
        for (QProcess* p : makers) {
            QVERIFY(p->waitForFinished(60000));
            QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        }
        const QString perObject = "(SELECT O, count(*) AS n FROM DATA GROUP BY O) AS objects";
        QCOMPARE(query(m_path, "SELECT count(*) FROM " + perObject), "100");
        QCOMPARE(query(m_path, "SELECT max(n) FROM " + perObject), "2"); // each with its own two rows, none merged
    }

};

// What only a file does: refusing what is no Olv database, numbers and blobs other programs stored,
// its own locks and search indexes, and the stock sqlite3 shell beside it.
class StoreFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path = m_dir.filePath("Olv.mdb");
    std::unique_ptr<SQLite::Database> m_locker; // another program, holding a file

    Database db() { return Database(m_path); }
    void add(const QList<Row>& rows) { db().appendAll(rows); }
    QStringList find(const QString& text, bool containing = false) { return db().findObjects(text, containing); }
    QString shell(const QString& statements) {
        return test::sqliteShell(m_path, statements);
    }

private slots:
    void init() {
        QFile::remove(m_path); // each test starts from an empty store
        Store::createIfMissing(m_path);
    }

    // The files are made here, before the rows run; an empty path: the file is not available.
    void unusableFilesAreRefusedAndLeftAlone_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QFile text(m_dir.filePath("text.mdb"));
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("Name;Colour\nLamp;red\n") > 0);
        const QString jet = m_dir.filePath("jet.mdb"), locked = m_dir.filePath("locked.mdb");
        // A Jet file begins its first page with this signature, after a 4-byte page number.
        QFile jetFile(jet);
        QByteArray page(4096, '\0');
        page.replace(4, 15, "Standard Jet DB");
        const bool copied = jetFile.open(QIODevice::WriteOnly) && jetFile.write(page) == page.size();
        jetFile.close();
        exec(m_dir.filePath("nodata.mdb"), "CREATE TABLE Customers (Id INTEGER, Name TEXT)");
        exec(m_dir.filePath("norowid.mdb"), "CREATE TABLE DATA (O TEXT, P TEXT, V TEXT, PRIMARY KEY (O, P, V)) "
                                            "WITHOUT ROWID; INSERT INTO DATA VALUES ('OlObjA', 'Name', 'Lamp')");
        Store::createIfMissing(locked);
        m_locker = std::make_unique<SQLite::Database>(locked.toStdString(), SQLite::OPEN_READWRITE);
        m_locker->exec("BEGIN EXCLUSIVE");
        QTest::newRow("missing") << m_dir.filePath("missing.mdb") << "not exist";
        QTest::newRow("text") << text.fileName() << "not a database";
        QTest::newRow("Jet") << (copied ? jet : "") << "File, Import"; // the way to bring its rows in
        QTest::newRow("no DATA") << m_dir.filePath("nodata.mdb") << "DATA";
        QTest::newRow("without row numbers") << m_dir.filePath("norowid.mdb") << "WITHOUT ROWID";
        QTest::newRow("locked") << locked << "locked"; // waits out the busy timeout
    }
    void unusableFilesAreRefusedAndLeftAlone() {
        QFETCH(QString, path);
        QFETCH(QString, reason);
        if (path.isEmpty()) QSKIP("the file is not available");
        const QByteArray before = bytesOf(path);
        QString message;
        try {
            Database d(path);
        } catch (const StoreError& e) {
            message = e.message();
        }
        QVERIFY2(message.contains(reason) && message.contains(path), qPrintable(message));
        QCOMPARE(bytesOf(path), before);
        QCOMPARE(QFileInfo::exists(path), reason != "not exist");
    }

    // The commands ask the engine what it can do: an SQLite file keeps its own search indexes,
    // and one Olv may write is writable.
    void anSqliteFileKeepsItsIndexesAndMayBeWritten() {
        const Engine::Abilities can = db().abilities();
        QVERIFY(can.indexUpkeep);
        QVERIFY(can.writable);
    }

    void numbersAndBlobsStoredByOtherProgramsAreFoundAsTheirText() {
        QFile::remove(m_path);
        exec(m_path, "CREATE TABLE DATA (O, P, V); INSERT INTO DATA VALUES ('OlObjN', 'size', 42), "
                     "('OlObjR', 'weight', 4.5), ('OlObjB', 'code', X'416243'), ('OlObjT', 'size', '42'), "
                     "('OlObjZ', 'none', NULL)");
        for (int pass = 0; pass < 2; ++pass) { // scanned, then through the indexes the first open made
            Database d(m_path, pass ? Database::Indexes::Repair : Database::Indexes::Leave);
            QCOMPARE(d.findObjects("42", false), (QStringList{"OlObjN", "OlObjT"}));
            QCOMPARE(d.findObjects("4.5", false), QStringList{"OlObjR"});
            QCOMPARE(d.findObjects("ABC", false), QStringList{"OlObjB"});
            QCOMPARE(d.findObjects("4", true), (QStringList{"OlObjN", "OlObjR", "OlObjT"}));
            QCOMPARE(d.findObjects("", true).size(), 4); // every object holding a value
        }
    }

    void aWriterHoldingTheLockIsWaitedFor() {
        add({{"OlObjA", kName, "Lamp"}});
        SQLite::Database other(m_path.toStdString(), SQLite::OPEN_READWRITE);
        other.exec("BEGIN IMMEDIATE; INSERT INTO DATA VALUES ('OlObjO', 'Name', 'other')");
        std::thread release([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("COMMIT");
        });
        FakeClock clock;
        clock.time = QDateTime(QDate(2002, 1, 3), QTime(12, 0));
        Database d = db();
        // Reads first, then writes: a deferred transaction would fail at once here.
        const QString id = d.createObject(clock, [&](const QString& id) -> std::optional<QList<Row>> {
            return QList<Row>{{id, kName, d.valueOf("OlObjA", kName)}};
        });
        release.join();
        QCOMPARE(id, QStringLiteral("OlObj20020103120000"));
        d.appendAll({{"OlObjA", "colour", "red"}});
        QCOMPARE(db().rowsOf(id), (QList<Row>{{id, kName, "Lamp"}}));
        QCOMPARE(db().findObjects("other", false), QStringList{"OlObjO"});
    }

    void theIndexAgreesWithDataAfterAVacuumWithoutIt() {
        QList<Row> rows;
        for (int i = 0; i < 300; ++i) rows.push_back({QStringLiteral("OlObj%1").arg(i, 3, 10, QLatin1Char('0')), kName,
                                                       QStringLiteral("item number %1 of the shelf").arg(i)});
        add(rows);
        QCOMPARE(find("number 250 of", true), QStringList{"OlObj250"});
        // In the shell: the indexes dropped, rows deleted, VACUUM renumbers what is left.
        exec(m_path, "DROP INDEX DATA_O_NOCASE; DROP INDEX DATA_V_NOCASE; DROP INDEX DATA_O_NONASCII; "
                     "DROP INDEX DATA_V_NONTEXT; DELETE FROM DATA WHERE O < 'OlObj100'; VACUUM");
        QCOMPARE(find("number 250 of", true), QStringList{"OlObj250"});
        QCOMPARE(find("of the shelf", true).size(), 200);
        // A sound index is left alone: opening again writes nothing.
        const QByteArray before = bytesOf(m_path);
        db().findObjects("shelf", true);
        QCOMPARE(bytesOf(m_path), before);
        // Rows renumbered by a VACUUM with every helper in place keep agreeing too.
        exec(m_path, "DELETE FROM DATA WHERE O < 'OlObj200'; VACUUM");
        QCOMPARE(find("number 250 of", true), QStringList{"OlObj250"});
    }

    void largeFilesGetTheirIndexesThroughTheMakerWhichMayCancel() {
        {
            SQLite::Database raw(m_path.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Transaction t(raw);
            SQLite::Statement insert(raw, "INSERT INTO DATA VALUES (?, 'Name', ?)");
            for (int i = 0; i < 60000; ++i) {
                insert.reset();
                insert.bind(1, QStringLiteral("OlObj%1").arg(i).toStdString());
                insert.bind(2, QStringLiteral("thing %1 in the cellar").arg(i).toStdString());
                insert.exec();
            }
            t.commit();
        }
        Database(m_path, Database::Indexes::Leave); // adds the history, which is quick, and no index
        const QByteArray before = bytesOf(m_path);
        Store store(m_path);
        QList<double> shares;
        int asked = 0;
        bool cancel = true;
        const auto maker = [&](const IndexRepair& repair) {
            ++asked;
            if (!repair.large() || repair.growthBytes() <= 0 || repair.path != m_path) return false;
            try {
                repair.run([&](double share) {
                    shares << share;
                    return !(cancel && share > 0.3);
                });
            } catch (const Cancelled&) {
                return false;
            }
            return true;
        };
        store.setIndexMaker(maker);
        // Called off half-way: the file is as it was, and searched by scanning for this run.
        QCOMPARE(store.open().findObjects("thing 59999 in", true), QStringList{"OlObj59999"});
        QCOMPARE(bytesOf(m_path), before);
        QCOMPARE(store.open().findObjects("thing 12", false), QStringList{});
        QCOMPARE(asked, 1);
        // Another run of the program makes them, the share growing to the whole.
        Store again(m_path);
        cancel = false;
        shares.clear();
        again.setIndexMaker(maker);
        QCOMPARE(again.open().findObjects("thing 59999 in", true), QStringList{"OlObj59999"});
        QCOMPARE(asked, 2);
        QVERIFY(std::is_sorted(shares.begin(), shares.end()) && shares.last() == 1.0 && shares.size() > 10);
        QVERIFY(!again.open().repair().needed());
    }

    void theStockShellSharesTheFileWithoutPuttingTheIndexOutOfStep() {
        if (!QFileInfo::exists("/usr/bin/sqlite3")) QSKIP("the sqlite3 shell is not installed");
        add({{"OlObjA", kName, "Lamp"}, {"OlObjB", kName, "Old chair"}});
        shell("INSERT INTO DATA VALUES ('OlObjS', 'Name', 'Shell ÄPFEL pie');"
              "UPDATE DATA SET V = 'Armchair' WHERE O = 'OlObjB'; DELETE FROM DATA WHERE O = 'OlObjA';");
        QCOMPARE(find(u("l äpf"), true), QStringList{"OlObjS"});
        QCOMPARE(find("armch", true), QStringList{"OlObjB"});
        QCOMPARE(find("amp", true), QStringList{});
        // Someone drops the store's triggers, then writes rows they would have indexed.
        const auto triggers = query(m_path, "SELECT name FROM sqlite_master WHERE type = 'trigger'").split('\n');
        QVERIFY(!triggers.first().isEmpty());
        for (const QString& t : triggers) shell("DROP TRIGGER \"" + t + "\"");
        shell("INSERT INTO DATA VALUES ('OlObjC', 'Name', 'Lantern')");
        QCOMPARE(find("ante", true), QStringList{"OlObjC"});
        shell("INSERT INTO DATA VALUES ('OlObjD', 'Name', 'Candle')"); // through the repaired triggers
        QCOMPARE(find("andl", true), QStringList{"OlObjD"});
    }
};

// What only a server does: naming it without its password, asking for one, roles that may do
// less, edits from several people meeting, a connection lost, and every answer as a file gives it.
class ServerTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_path; // a new database per test, as the superuser

    static QString as(QString connection, const QString& role) {
        return connection.replace(QStringLiteral("user=olv "), QStringLiteral("user=%1 ").arg(role));
    }
    static QString folderOf(const QString& connection) { return connection.section(' ', 0, 0).mid(5); }

private slots:
    void initTestCase() { OLV_NEEDS_SERVER(); }
    void init() {
        m_path = test::PgServer::instance().newDatabase();
        Database made(m_path);
    }

    void aServerIsNamedByUserHostAndDatabaseNeverByItsPassword() {
        for (const char* server : {"postgresql://alice@db.example.org/olv", "postgres://db.example.org", "host=/run/x dbname=olv",
                                   " service = olv", "dbname=olv"})
            QVERIFY2(isServerConnection(server), server);
        for (const char* file : {"/home/a=b/Olv.mdb", "Olv.mdb", "a b=c", "postgresql:/x.mdb"}) QVERIFY2(!isServerConnection(file), file);
        QCOMPARE(displayNameOf("postgresql://alice:s3cret@db.example.org:5433/shop?sslmode=require"),
                 QStringLiteral("alice@db.example.org/shop"));
        QCOMPARE(displayNameOf("/tmp/Olv.mdb"), QStringLiteral("/tmp/Olv.mdb"));
        const QString folder = folderOf(m_path);
        const QString db = m_path.section("dbname=", 1);
        QCOMPARE(displayNameOf(m_path), QStringLiteral("olv@%1/%2").arg(folder, db));
        // A database that is not there, asked for with a password in the connection string.
        try {
            Database d(m_path.section("dbname=", 0, 0) + "dbname=nosuch password=s3cret");
            QFAIL("connected to a database that does not exist");
        } catch (const StoreError& e) {
            QCOMPARE(e.file(), QStringLiteral("olv@%1/nosuch").arg(folder));
            QVERIFY2(e.message().contains("nosuch") && !e.message().contains("s3cret"), qPrintable(e.message()));
            QVERIFY(!e.needsPassword());
        }
        // A string libpq cannot read, whose own words would quote what follows a space.
        try {
            Database d(m_path + " password=open sesame");
            QFAIL("connected with a string that cannot be read");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().startsWith("The database (unreadable connection) cannot be used: the connection is not "
                                             "written as libpq reads it") &&
                         !e.message().contains("sesame"),
                     qPrintable(e.message()));
        }
    }

    void aServerAskingForAPasswordIsToldApartAndPgpassAnswersIt() {
        query(m_path, QStringLiteral("DROP ROLE IF EXISTS %1; CREATE ROLE %1 LOGIN PASSWORD 'hunter2'; GRANT SELECT ON data TO %1")
                          .arg(test::kPasswordRole));
        const QString connection = as(m_path, test::kPasswordRole);
        try {
            Database d(connection);
            QFAIL("connected without a password");
        } catch (const StoreError& e) {
            QVERIFY2(e.needsPassword(), qPrintable(e.message()));
            QVERIFY2(e.message().contains("asks for a password"), qPrintable(e.message()));
        }
        try {
            Database d(connection + " password=wrong-one");
            QFAIL("connected with a wrong password");
        } catch (const StoreError& e) {
            QVERIFY2(!e.message().contains("wrong-one"), qPrintable(e.message()));
        }
        // libpq's password file answers, and the role may read but not write.
        QFile pgpass(m_dir.filePath("pgpass"));
        QVERIFY(pgpass.open(QIODevice::WriteOnly) && pgpass.write("*:*:*:olv_password:hunter2\n") > 0);
        pgpass.close();
        pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        qputenv("PGPASSFILE", pgpass.fileName().toUtf8());
        const auto unset = qScopeGuard([] { qunsetenv("PGPASSFILE"); });
        Database d(connection);
        QVERIFY(!d.abilities().writable);
        QCOMPARE(d.countObjects(), 0);
    }

    void aRoleThatMayOnlyUseTheRowsWorksFullyAndOneThatMayNotMakeTheTableIsToldWhatToRun() {
        query(m_path, "DROP ROLE IF EXISTS olv_rw; CREATE ROLE olv_rw LOGIN; "
                      "GRANT SELECT, INSERT, UPDATE, DELETE ON data, data_steps, data_history TO olv_rw; "
                      "GRANT USAGE ON ALL SEQUENCES IN SCHEMA public TO olv_rw; "
                      "DROP ROLE IF EXISTS olv_ro; CREATE ROLE olv_ro LOGIN; GRANT SELECT ON data TO olv_ro");
        Database rw(as(m_path, "olv_rw"));
        QVERIFY(rw.abilities().writable);
        QVERIFY(!rw.abilities().indexUpkeep);
        FakeClock clock;
        clock.time = QDateTime(QDate(2003, 4, 5), QTime(6, 7, 8));
        const QString id = rw.createObject(clock, [](const QString& id) -> std::optional<QList<Row>> {
            return QList<Row>{{id, kName, "Lamp"}, {id, "colour", "red"}};
        });
        QCOMPARE(id, QStringLiteral("OlObj20030405060708"));
        const QList<StoredRow> rows = rw.storedRowsOf(id);
        QVERIFY(rw.replaceRow(rows.at(1), {id, "colour", "blue"}));
        QVERIFY(rw.removeRow(rows.at(0)));
        QCOMPARE(rw.findObjects("BLUE", false), QStringList{id});
        // Its changes are kept under its name, and it may take them back.
        QVERIFY(rw.abilities().history);
        QCOMPARE(rw.historyOf(id).first().who, QStringLiteral("olv_rw"));
        rw.undo(*rw.stepToUndo());
        QCOMPARE(rw.rowsOf(id), (QList<Row>{{id, kName, "Lamp"}, {id, "colour", "blue"}}));

        Database ro(as(m_path, "olv_ro"));
        QVERIFY(!ro.abilities().writable);
        QCOMPARE(ro.rowsOf(id), rw.rowsOf(id));
        try {
            ro.appendAll({{id, "size", "big"}});
            QFAIL("a role that may only read wrote");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains("may not"), qPrintable(e.message()));
        }

        // An empty database, which this role may not make anything in: the statements to run.
        const QString empty = as(test::PgServer::instance().newDatabase(), "olv_rw");
        try {
            Database d(empty);
            QFAIL("used a database without its table");
        } catch (const StoreError& e) {
            QCOMPARE(e.file(), displayNameOf(empty));
            QVERIFY2(e.message().contains("CREATE TABLE IF NOT EXISTS data (rowid bigint") &&
                         e.message().contains("CREATE EXTENSION IF NOT EXISTS pg_trgm"),
                     qPrintable(e.message()));
        }
    }

    // A command's connection is kept for the next command, which must start clean whatever the
    // one before did; one the server ended meanwhile is replaced by a new one.
    void connectionsKeptBetweenCommandsStartCleanAndAreReplacedWhenTheServerEndsThem() {
        const QString others = "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                               "AND backend_type = 'client backend' AND pid <> pg_backend_pid()";
        for (int i = 0; i < 5; ++i) Database(m_path).step(QStringLiteral("row %1").arg(i)).append("OlObjA", "n", QString::number(i));
        QCOMPARE(query(m_path, others), QStringLiteral("1"));
        {
            // Commands open at once each have their own, and each is kept.
            Database a(m_path), b(m_path);
            QCOMPARE(a.countObjects(), 1);
            QCOMPARE(b.rowsOf("OlObjA").size(), 5);
        }
        QCOMPARE(query(m_path, others), QStringLiteral("2"));
        // Called off half-way: nothing of it, nor its step, reaches the next command's write.
        QList<Row> rows;
        for (int i = 0; i < 5000; ++i) rows.push_back({QStringLiteral("OlObjB%1").arg(i), kName, QString::number(i)});
        QVERIFY_THROWS_EXCEPTION(Cancelled, Database(m_path).addMissing(rows, [](double share) { return share < 0.7; }));
        Database(m_path).step("last row").append("OlObjC", "n", "x");
        QCOMPARE(Database(m_path).countObjects(), 2);
        QCOMPARE(Database(m_path).stepToUndo()->what, QStringLiteral("last row"));
        Database(m_path).undo(*Database(m_path).stepToUndo());
        QCOMPARE(Database(m_path).countObjects(), 1);
        QCOMPARE(Database(m_path).rowsOf("OlObjA").size(), 5);
        // The server ends them all (and waits until they are gone): the next command connects anew.
        query(m_path, "SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND backend_type = 'client backend' AND pid <> pg_backend_pid()");
        QCOMPARE(query(m_path, others), QStringLiteral("0"));
        QCOMPARE(Database(m_path).countObjects(), 1);
        Database(m_path).append("OlObjA", "n", "5");
        QCOMPARE(Database(m_path).rowsOf("OlObjA").size(), 6);
    }

    void anEditOfARowSomeoneChangedMeanwhileIsRefused() {
        Database(m_path).appendAll({{"OlObjA", "colour", "mine"}, {"OlObjA", "size", "big"}});
        Database d(m_path);
        const QList<StoredRow> read = d.storedRowsOf("OlObjA");
        // Another user changes the colour and commits while this edit waits for the row.
        PGconn* other = PQconnectdb(m_path.toUtf8().constData());
        QCOMPARE(PQstatus(other), CONNECTION_OK);
        PQclear(PQexec(other, "BEGIN; UPDATE data SET v = 'theirs' WHERE p = 'colour'"));
        std::thread commit([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            PQclear(PQexec(other, "COMMIT"));
        });
        const bool replaced = d.replaceRow(read.at(0), {"OlObjA", "colour", "ours"});
        commit.join();
        PQfinish(other);
        QVERIFY(!replaced);
        QVERIFY(!d.removeRow(read.at(0)));
        QCOMPARE(d.rowsOf("OlObjA"), (QList<Row>{{"OlObjA", "colour", "theirs"}, {"OlObjA", "size", "big"}}));
        QVERIFY(d.replaceRow(read.at(1), {"OlObjA", "size", "small"})); // untouched by them
    }

    void aConnectionLostMidCommandKeepsNothingAndTheNextCommandConnectsAfresh() {
        Database d(m_path);
        QList<Row> rows;
        for (int i = 0; i < 5000; ++i) rows.push_back({QStringLiteral("OlObj%1").arg(i), kName, QString::number(i)});
        bool dropped = false;
        try {
            // The server ends this connection once some of the rows are in.
            d.addMissing(rows, [&](double share) {
                if (share > 0.6 && !dropped) {
                    dropped = true;
                    query(m_path, "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() "
                                  "AND pid <> pg_backend_pid()");
                }
                return true;
            });
            QFAIL("the rows went in over a lost connection");
        } catch (const StoreError& e) {
            QVERIFY2(e.message().contains("connection to the server was lost"), qPrintable(e.message()));
            QCOMPARE(e.file(), displayNameOf(m_path));
        }
        QVERIFY(dropped);
        QCOMPARE(Database(m_path).countObjects(), 0);
        Database(m_path).appendAll(rows.mid(0, 3));
        QCOMPARE(Database(m_path).countObjects(), 3);
    }

    // Generated rows, with the hidden cases of letter case and the Like pattern's own signs, put in
    // a file and on the server: every question gets the same answer from both, row for row.
    void theServerAnswersEveryQuestionAsAFileDoes() {
        const QStringList hidden = {u("ΟΔΟΣ"), u("οδος"), u("ᲛᲐᲠᲘᲐᲛ"), u("მარიამ"), u("\U000104B0\U000104B1"),
                                    u("\U000104D8\U000104D9"), u("\u212Aelvin"), "kelvin", "KELVIN", u("\u017Fun"), "SUN",
                                    u("Ж"), u("ж"), u("äpfel"), u("ÄPFEL"), "apfel", u("Straße"), "", "[x]", "5*3", "why?",
                                    "#1", "a_b", "100%", "a\\b", "R22", "R2D2", "gray", "GRAY", "it's"};
        const QStringList words = {"red", "Redwood", "bored", "lamp", "Lamp", "shelf", "cellar", "item", "grey", u("σοφία")};
        const QStringList properties = {kName, "name", "NAME", "colour", "Colour", u("\u212Aind"), "kind", "note"};
        const QStringList oddIds = {u("Жук"), u("жук"), u("\u212Aey"), "KEY", u("a\u017F"), "as", u("ΟΔΟΣ")};
        std::mt19937 random(18);
        const auto pick = [&](const QStringList& from) { return from.at(int(random() % from.size())); };
        QList<TypedRow> rows;
        QStringList ids;
        for (int i = 0; i < 3000; ++i) {
            const int n = int(random() % 400);
            QString id = random() % 40 == 0 ? pick(oddIds) : QStringLiteral("OlObj%1").arg(n, 3, 10, QLatin1Char('0'));
            if (random() % 5 == 0) id = id.toUpper();
            ids << id;
            QVariant p = random() % 50 == 0 ? QVariant() : QVariant(pick(properties));
            QVariant v;
            switch (random() % 8) {
            case 0: break; // NULL
            case 1:
            case 2: v = pick(hidden); break;
            case 3: v = pick(words) + " " + pick(hidden) + " " + QString::number(n); break;
            default: v = pick(words) + " " + pick(words) + " " + QString::number(random() % 100); break;
            }
            rows.push_back({random() % 200 == 0 ? QVariant() : QVariant(id), p, v});
        }
        const QString path = m_dir.filePath("same.mdb");
        Store::createIfMissing(path);
        Database file(path), server(m_path);
        QCOMPARE(file.addMissing(rows), qint64(rows.size()));
        QCOMPARE(server.addMissing(rows), qint64(rows.size()));

        QStringList differ;
        const auto same = [&](const QString& question, const auto& a, const auto& b) {
            if (a != b) differ << question;
        };
        const auto findBoth = [&](const QString& text, bool containing) {
            const QString question = (containing ? "containing " : "equal to ") + text;
            QStringList a, b;
            bool aFailed = false, bFailed = false;
            try { a = file.findObjects(text, containing); } catch (const PatternError&) { aFailed = true; }
            try { b = server.findObjects(text, containing); } catch (const PatternError&) { bFailed = true; }
            same(question, a, b);
            if (aFailed != bFailed) differ << question + " (refused by one)";
        };
        QStringList texts = hidden + words;
        for (int i = 0; i < 60; ++i) {
            const QString v = rows.at(int(random() % rows.size())).v.toString();
            texts << v << v.toUpper() << v.toLower() << v.mid(1, 4) << v.mid(int(random() % 5), 3);
        }
        for (const QString& t : std::as_const(texts)) {
            findBoth(t, false);
            findBoth(t, true);
        }
        for (const char* pattern : {"red*", "*lamp", "l?mp", "[a-c]ell", "[!r]ed", "R2#", "gr[ae]y", "[[]x]", "5[*]3", "why[?]",
                                    "[#]1", "a_b", "100%", "\\", "*", "", "?", "[", "[z-a]", "k?l", "\u212A*n", "ο?ος", "σοφ"})
            findBoth(u(pattern), true);
        QStringList asked = ids;
        for (const QString& id : std::as_const(ids)) asked << id.toLower() << id.toUpper();
        asked << "OlObjNone" << u("жУК") << "" << "olobj0";
        asked.removeDuplicates();
        for (const QString& id : std::as_const(asked)) {
            same("storedRowsOf " + id, file.storedRowsOf(id), server.storedRowsOf(id));
            same("exists " + id, file.exists(id), server.exists(id));
        }
        same("namesOf", file.namesOf(asked), server.namesOf(asked));
        same("rowsOfEach", file.rowsOfEach(asked), server.rowsOfEach(asked));
        same("propertyNamesOf all", file.propertyNamesOf(asked), server.propertyNamesOf(asked));
        for (qsizetype i = 0; i < asked.size(); i += 37)
            same("propertyNamesOf some", file.propertyNamesOf(asked.mid(i, 11)), server.propertyNamesOf(asked.mid(i, 11)));
        same("countObjects", file.countObjects(), server.countObjects());
        same("classNames", file.classNames(), server.classNames());
        QVERIFY2(differ.isEmpty(), qPrintable(QString::number(differ.size()) + " differ: " + differ.mid(0, 10).join(" | ")));
        QVERIFY(texts.size() > 300);
    }
};

// The second process of twoProcessesMakingObjectsAtOnce...: makes 50 objects in the file and ends.
static int makeObjects(const QString& job) {
    const QString path = job.section(QLatin1Char('|'), 0, 0), who = job.section(QLatin1Char('|'), 1);
    FakeClock clock;
    clock.time = QDateTime(QDate(2002, 1, 3), QTime(12, 0));
    try {
        Database db(path);
        for (int i = 0; i < 50; ++i)
            db.createObject(clock, [&](const QString& id) -> std::optional<QList<Row>> {
                return QList<Row>{{id, kName, who + QString::number(i)}, {id, "maker", who}};
            });
    } catch (const StoreError& e) {
        fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsSet("OLV_MAKE_OBJECTS")) return makeObjects(qEnvironmentVariable("OLV_MAKE_OBJECTS"));
    QCoreApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    StoreTest onFile(false), onServer(true);
    StoreFileTest file;
    ServerTest server;
    // Test functions named on the command line run in the classes that have them.
    QStringList named;
    static const QRegularExpression function("^[A-Za-z_][A-Za-z0-9_]*(:.*)?$");
    for (int i = 1; i < argc; ++i)
        if (function.match(QString::fromLocal8Bit(argv[i])).hasMatch() &&
            !QStringList{"-o", "-maxwarnings", "-eventdelay", "-keydelay", "-mousedelay", "-seed"}.contains(argv[i - 1]))
            named << QString::fromLocal8Bit(argv[i]).section(':', 0, 0);
    int status = 0;
    for (QObject* test : std::initializer_list<QObject*>{&onFile, &onServer, &file, &server}) {
        const QMetaObject* meta = test->metaObject();
        const bool has = std::all_of(named.begin(), named.end(), [&](const QString& f) {
            return meta->indexOfMethod(QMetaObject::normalizedSignature(qPrintable(f + "()"))) >= 0;
        });
        if (has) status |= QTest::qExec(test, argc, argv);
    }
    return status;
}
#include "test_store.moc"
