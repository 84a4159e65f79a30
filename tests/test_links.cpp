// Image links and rich-text notes: the two dialogs opened from the tree's menu and used as a user
// uses them, the note files beside the database, and notes previewed in the main window's grid.

#include "commands/links.h"
#include "dialogs/frmnewimage.h"
#include "dialogs/frmrichtextnote.h"
#include "driver.h"
#include "files.h"
#include "runs.h"
#include "text/rtf.h"
#include "widgets/ui.h"

#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <SQLiteCpp/SQLiteCpp.h>
#include <csignal>
#include <sys/resource.h>

using namespace olv;
using namespace olv::test;

namespace {

const QString kFern = obj(1), kRose = obj(2);

template <class T = QWidget> T* in(QWidget* window, const char* name) {
    return window->findChild<T*>(QString::fromLatin1(name));
}

void click(QWidget* window, const char* button) { QTest::mouseClick(in(window, button), Qt::LeftButton); }

// Clicks into the box (a text edit's page) and types over what it holds.
void typeIn(QWidget* box, const QString& text) {
    auto edit = qobject_cast<QTextEdit*>(box);
    typeInto(edit ? edit->viewport() : box, text);
}

QStringList runsOfFile(const QString& path) {
    QTextDocument doc;
    if (!rtf::load(path, doc)) return {"unreadable"};
    return runs(doc);
}

// The main window with Fern and Rose found; Fern clicked unless told otherwise.
struct Window : MainWindowDriver {
    explicit Window(bool clickFern = true) {
        h.add({{kFern, kName, "Fern"}, {kFern, "colour", "green"}, {kRose, kName, "Rose"}});
        search("", true);
        if (clickFern) clickNode(nodeWithKey(kFern));
    }

    // Opens a dialog through the tree's context menu on the node, as a right-click does.
    template <class W> W* openFromTreeMenu(const char* item, QTreeWidgetItem* node) {
        clickNode(node, Qt::RightButton);
        QMenu* menu = window.treeMenu();
        if (!QTest::qWaitFor([&] { return menu->isVisible(); })) return nullptr;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(item)).center());
        W* w = h.windows.find<W>();
        if (w) (void)QTest::qWaitForWindowActive(w);
        return w;
    }
    template <class W> W* open(const char* item) { return openFromTreeMenu<W>(item, nodeWithKey(kFern)); }

    QList<Row> rowsAdded() const { return h.allRows().mid(3); }
    QString notePath(const QString& id, int n = 1) const { return LinkCommands(h.ctx.store).notePath(id, n); }
    QStringList notesInFolder() const {
        return QDir(h.dir.path()).entryList({"*.rtf"}, QDir::Files, QDir::Name);
    }
};

} // namespace

class LinksTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { prepareApplication(); }

    // A server database's notes go beside the default database, named by the database and never
    // by its connection string, which may hold a password.
    void notesOfAServerDatabaseAreNamedWithoutItsPassword() {
        const Store server(QStringLiteral("postgresql://ann:secret@db.example:5432/olv"));
        const QString path = LinkCommands(server).notePath(QStringLiteral("OlObj1"), 2);
        QCOMPARE(path, QFileInfo(Store::defaultPath()).absolutePath() + QStringLiteral("/ann@db.example_olv.OlObj1.2.rtf"));
        QVERIFY(!path.contains("secret"));
    }

    void shouldShowTheImageDialogAsDesigned() {
        Window d;
        QPointer<frmNewImage> w = d.open<frmNewImage>("mnuT1OAddNewImage");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Olv - Add Image Link"));
        QCOMPARE(w->size(), QSize(tw(6360), tw(5040)));
        const QList<std::pair<const char*, QRect>> places = {
            {"picPreview", twRect(240, 840, 6015, 3255)}, {"cmdAdd", twRect(240, 4560, 2055, 375)},
            {"cmdOpen", twRect(3240, 480, 2055, 255)},    {"txtProperty", twRect(240, 450, 2895, 285)},
            {"lblImageLink", twRect(240, 4200, 6015, 255)}};
        for (const auto& [name, place] : places) QCOMPARE(in(w, name)->geometry(), place);
        // The caption runs on into the free room to its right rather than shrink below our font.
        const QRect property = in(w, "lblProperty")->geometry(), designed = twRect(240, 120, 3855, 255);
        QCOMPARE(property.topLeft(), designed.topLeft());
        QCOMPARE(property.height(), designed.height());
        QVERIFY(property.width() >= designed.width() && property.right() <= tw(240 + 6015));
        QCOMPARE(in<QPushButton>(w, "cmdAdd")->text(), QStringLiteral("Add Image Link"));
        QCOMPARE(in<QPushButton>(w, "cmdOpen")->text(), QStringLiteral("select image"));
        QCOMPARE(in<QLabel>(w, "lblImageLink")->text(), QStringLiteral("..."));
        QCOMPARE(in<QLabel>(w, "lblProperty")->text(),
                 QStringLiteral("set a property name with the image, e.g. ' front detail '"));
        // The hint is selected, so typing replaces it; Tab goes on to the buttons.
        QCOMPARE(focused(), QStringLiteral("txtProperty"));
        QCOMPARE(in<QLineEdit>(w, "txtProperty")->selectedText(), QStringLiteral("property"));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("cmdOpen"));
        press(Qt::Key_Tab);
        QCOMPARE(focused(), QStringLiteral("cmdAdd"));

        // One instance: asking again brings it forward; after closing, a fresh one loads.
        typeIn(in(w, "txtProperty"), "kept");
        QCOMPARE(d.open<frmNewImage>("mnuT1OAddNewImage"), w.data());
        QCOMPARE(in<QLineEdit>(w, "txtProperty")->text(), QStringLiteral("kept"));
        w->close();
        QTRY_VERIFY(w.isNull());
        QPointer<frmNewImage> again = d.open<frmNewImage>("mnuT1OAddNewImage");
        QVERIFY(again);
        QCOMPARE(in<QLineEdit>(again, "txtProperty")->text(), QStringLiteral("property"));
        delete again.data();
    }

    void shouldLinkPicturesByTheLastFourCharacters_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("property"); // null: the hint left in place
        QTest::addColumn<bool>("linked");
        auto row = [](const char* tag, const QString& file, bool linked, const QString& property = {}) {
            QTest::newRow(tag) << file << property << linked;
        };
        row("jpg", "Holiday Photo.jpg", true);
        row("JPG", "DSC0001.JPG", true, "front detail");
        row("Gif in mixed case", "dot.Gif", true, "");
        row("bmp", "scan.bmp", true, "  blanks kept  ");
        row("jpeg refused", "photo.jpeg", false, "front detail");
        row("png refused", "photo.png", false);
        row("extension inside the name", "photo.jpg.txt", false);
        row("no extension", "jpg", false);
    }
    void shouldLinkPicturesByTheLastFourCharacters() {
        QFETCH(QString, file);
        QFETCH(QString, property);
        QFETCH(bool, linked);
        Window d;
        QPointer<frmNewImage> w = d.open<frmNewImage>("mnuT1OAddNewImage");
        QVERIFY(w);
        if (!property.isNull()) typeIn(in(w, "txtProperty"), property);
        const QString path = d.h.dir.filePath(file); // the file itself need not exist to be linked
        if (!linked) QVERIFY(!pictureFile(path).isEmpty()); // a picture, all the same
        d.h.prompter.fileAnswers << path;
        click(w, "cmdOpen");
        const Prompt dialog = d.h.prompter.shown.value(0);
        QCOMPARE(dialog.kind, Prompt::OpenFile);
        QCOMPARE(dialog.title, QStringLiteral("please select an image"));
        QCOMPARE(dialog.filter, QStringLiteral("Pictures (*.bmp;*.gif;*.jpg)"));
        QCOMPARE(dialog.text, QDir::homePath() + '/');
        QCOMPARE(in<QLabel>(w, "lblImageLink")->text(), path);
        click(w, "cmdAdd");
        const QString stored = property.isNull() ? QStringLiteral("property") : property;
        const QList<Row> expected = linked ? QList<Row>{{kFern, stored, path}} : QList<Row>();
        QCOMPARE(d.rowsAdded(), expected);
        // Refused: not previewed, and both the choice and the add say which files are linked.
        const QStringList said = linked ? QStringList() : QStringList{LinkCommands::kNotAnImage, LinkCommands::kNotAnImage};
        QCOMPARE(d.h.prompter.texts(Prompt::Message), said);
        QVERIFY(in<QLabel>(w, "picPreview")->pixmap().isNull()); // the linked ones are no files at all
        delete w.data();
    }

    void shouldKeepThePictureChosenBeforeWhenCancelled() {
        Window d;
        QPointer<frmNewImage> w = d.open<frmNewImage>("mnuT1OAddNewImage");
        QVERIFY(w);
        auto preview = in<QLabel>(w, "picPreview");
        const QString picture = pictureFile(d.h.dir.filePath("Fern.jpg"));
        d.h.prompter.fileAnswers << picture;
        click(w, "cmdOpen");
        QTRY_COMPARE(preview->pixmap().size(), QSize(40, 30));
        click(w, "cmdOpen"); // cancelled
        QCOMPARE(in<QLabel>(w, "lblImageLink")->text(), picture);
        QCOMPARE(preview->pixmap().size(), QSize(40, 30));
        // The same file twice; then for Rose, clicked meanwhile in the main window.
        click(w, "cmdAdd");
        click(w, "cmdAdd");
        d.clickNode(d.nodeWithKey(kRose));
        click(w, "cmdAdd");
        QCOMPARE(d.rowsAdded(), (QList<Row>{{kFern, "property", picture}, {kFern, "property", picture},
                                             {kRose, "property", picture}}));
        // A file that is no picture under a picture's name: no preview, yet linked.
        const QString fake = fileWith(d.h.dir.filePath("notes.gif"), "not a picture");
        QVERIFY(!fake.isEmpty());
        d.h.prompter.fileAnswers << fake;
        click(w, "cmdOpen");
        QVERIFY(preview->pixmap().isNull());
        click(w, "cmdAdd");
        QCOMPARE(d.rowsAdded().last(), (Row{kRose, "property", fake}));
        QCOMPARE(d.h.prompter.texts(Prompt::Message), QStringList());
        delete w.data();
    }

    void shouldPreviewAPhotoOfManyMegapixelsAtThePreviewsSize() {
        Window d;
        QPointer<frmNewImage> w = d.open<frmNewImage>("mnuT1OAddNewImage");
        QVERIFY(w);
        click(w, "cmdAdd"); // nothing chosen yet
        QCOMPARE(d.h.prompter.texts(Prompt::Message), QStringList{LinkCommands::kNoPictureChosen});
        // 72 megapixels, more than Qt decodes whole: white with a red block in the top left quarter.
        QImage photo(9000, 8000, QImage::Format_RGB32);
        photo.fill(Qt::white);
        for (int y = 0; y < 4000; ++y) std::fill_n(reinterpret_cast<QRgb*>(photo.scanLine(y)), 4500, qRgb(255, 0, 0));
        const QString path = d.h.dir.filePath("camera.jpg");
        QVERIFY(photo.save(path, "JPG", 50));
        photo = QImage();
        d.h.prompter.fileAnswers << path;
        click(w, "cmdOpen");
        auto preview = in<QLabel>(w, "picPreview");
        QTRY_VERIFY(!preview->pixmap().isNull());
        // As large as the box allows, in the photo's proportions.
        const QSize room = preview->contentsRect().size();
        const QSize shown = preview->pixmap().size();
        QCOMPARE(shown, QSize(9000, 8000).scaled(room, Qt::KeepAspectRatio));
        const QImage seen = preview->pixmap().toImage();
        QCOMPARE(QColor(seen.pixel(shown.width() / 4, shown.height() / 4)).red() > 200 &&
                     QColor(seen.pixel(shown.width() / 4, shown.height() / 4)).green() < 60,
                 true);
        QCOMPARE(QColor(seen.pixel(shown.width() * 3 / 4, shown.height() * 3 / 4)).green() > 200, true);
        click(w, "cmdAdd");
        QCOMPARE(d.rowsAdded(), (QList<Row>{{kFern, "property", path}}));
        delete w.data();
    }

    void shouldAskForAnObjectFirst() {
        Window d(false); // found, but nothing clicked yet
        QPointer<frmNewImage> image = d.openFromTreeMenu<frmNewImage>("mnuT1OAddNewImage", d.root());
        QVERIFY(image);
        d.h.prompter.fileAnswers << pictureFile(d.h.dir.filePath("Fern.jpg"));
        click(image, "cmdOpen");
        click(image, "cmdAdd");
        QCOMPARE(d.h.prompter.texts(Prompt::Message), QStringList{LinkCommands::kNoObjectForImage});
        delete image.data();
        QPointer<frmRichTextNote> note = d.openFromTreeMenu<frmRichTextNote>("mnuT1OAddNewRichtextNote", d.root());
        QVERIFY(note);
        click(note, "cmdAddNote");
        QCOMPARE(d.h.prompter.texts(Prompt::Message).value(1), LinkCommands::kNoObjectForNote);
        // The root "Result" stands for no object either.
        d.clickNode(d.root());
        QCOMPARE(d.h.ctx.currentObjectId, QStringLiteral("Result"));
        click(note, "cmdAddNote");
        image = d.openFromTreeMenu<frmNewImage>("mnuT1OAddNewImage", d.root());
        QVERIFY(image);
        d.h.prompter.fileAnswers << d.h.dir.filePath("Fern.jpg");
        click(image, "cmdOpen");
        click(image, "cmdAdd");
        QCOMPARE(d.h.prompter.texts(Prompt::Message),
                 (QStringList{LinkCommands::kNoObjectForImage, LinkCommands::kNoObjectForNote,
                              LinkCommands::kNoObjectForNote, LinkCommands::kNoObjectForImage}));
        QCOMPARE(d.rowsAdded(), QList<Row>());
        QCOMPARE(d.notesInFolder(), QStringList());
        delete note.data();
        delete image.data();
    }

    void shouldShowTheNoteDialogAsDesigned() {
        Window d;
        QPointer<frmRichTextNote> w = d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Olv - Rich Text Note"));
        QCOMPARE(w->size(), QSize(tw(6645), tw(6795)));
        const QList<std::pair<const char*, QRect>> places = {
            {"txtProperty", twRect(50, 1050, 2895, 285)}, {"cmdAddNote", twRect(50, 6480, 975, 255)},
            {"Toolbar1", twRect(0, 0, 6645, 630)},        {"rtbNote", twRect(50, 1440, 6615, 4935)},
            {"lblProperty", twRect(50, 720, 4935, 255)}};
        for (const auto& [name, place] : places) QCOMPARE(in(w, name)->geometry(), place);
        QStringList buttons;
        for (QAction* a : in<QToolBar>(w, "Toolbar1")->actions()) buttons << a->objectName() + '=' + a->text();
        QCOMPARE(buttons, (QStringList{"Bold=Bold", "Italic=Italic", "Underline=Underline"}));
        QCOMPARE(in<QPushButton>(w, "cmdAddNote")->text(), QStringLiteral("add note"));
        QCOMPARE(in<QLabel>(w, "lblProperty")->text(),
                 QStringLiteral("set a property name for the note, e.g. ' my opinion'"));
        QCOMPARE(in<QLineEdit>(w, "txtProperty")->text(), QStringLiteral("property"));
        // The sample text, in Arial 12 point, selected in the focused note box.
        auto note = in<QTextEdit>(w, "rtbNote");
        QCOMPARE(focused(), QStringLiteral("rtbNote"));
        QCOMPARE(note->textCursor().selectedText(), QStringLiteral("type your note here"));
        QCOMPARE(note->textCursor().selectionStart(), 0);
        QCOMPARE(note->currentFont().family(), QStringLiteral("Arial"));
        QCOMPARE(note->currentFont().pointSize(), 12);
        QStringList order;
        for (int i = 0; i < 5; ++i) {
            press(Qt::Key_Tab);
            order << focused();
        }
        QCOMPARE(order, (QStringList{"Toolbar1Bold", "Toolbar1Italic", "Toolbar1Underline", "cmdAddNote",
                                     "txtProperty"}));
        QCOMPARE(in<QLineEdit>(w, "txtProperty")->selectedText(), QStringLiteral("property"));
        // One instance, brought forward with the note as it stands.
        typeKeys("mine");
        QCOMPARE(d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote"), w.data());
        QCOMPARE(note->toPlainText(), QStringLiteral("type your note here"));
        QCOMPARE(in<QLineEdit>(w, "txtProperty")->text(), QStringLiteral("mine"));
        delete w.data();
    }

    void shouldToggleFormattingOverTheSelection() {
        Window d;
        QPointer<frmRichTextNote> w = d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote");
        QVERIFY(w);
        auto note = in<QTextEdit>(w, "rtbNote");
        auto toolbar = in<QToolBar>(w, "Toolbar1");
        auto button = [&](const char* key) {
            QTest::mouseClick(toolbar->widgetForAction(in<QAction>(toolbar, key)), Qt::LeftButton);
        };
        MainWindowDriver::typeKeys("one two three"); // replaces the selected sample
        // "two" bold, then "two three": partly bold, so all of it becomes bold; again, none.
        press(Qt::Key_Home);
        press(Qt::Key_Right, {}, 4);
        press(Qt::Key_Right, Qt::ShiftModifier, 3);
        button("Bold");
        QCOMPARE(runs(*note->document()), (QStringList{"---|one ", "B--|two", "---| three"}));
        press(Qt::Key_End, Qt::ShiftModifier);
        button("Bold");
        QCOMPARE(runs(*note->document()), (QStringList{"---|one ", "B--|two three"}));
        button("Bold");
        QCOMPARE(runs(*note->document()), (QStringList{"---|one two three"}));
        // Italic and underline alike; the keyboard reaches the buttons too.
        press(Qt::Key_A, Qt::ControlModifier);
        button("Italic");
        press(Qt::Key_Tab, {}, 3);
        QCOMPARE(focused(), QStringLiteral("Toolbar1Underline"));
        press(Qt::Key_Space);
        QCOMPARE(runs(*note->document()), (QStringList{"-IU|one two three"}));
        button("Italic");
        QCOMPARE(runs(*note->document()), (QStringList{"--U|one two three"}));
        // Without a selection the button sets what is typed next.
        QTest::mouseClick(note->viewport(), Qt::LeftButton);
        press(Qt::Key_End, Qt::ControlModifier);
        button("Underline");
        button("Bold");
        MainWindowDriver::typeKeys("!");
        QCOMPARE(runs(*note->document()), (QStringList{"--U|one two three", "B--|!"}));
        delete w.data();
    }

    void shouldShowOnTheButtonsWhatTheSelectionHas() {
        Window d;
        QPointer<frmRichTextNote> w = d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote");
        QVERIFY(w);
        auto toolbar = in<QToolBar>(w, "Toolbar1");
        auto button = [&](const char* key) { return qobject_cast<QToolButton*>(toolbar->widgetForAction(in<QAction>(toolbar, key))); };
        // "BIU" for each button shown pressed, "-" for one that is not.
        auto shown = [&] {
            QString s;
            for (const char* key : {"Bold", "Italic", "Underline"}) s += button(key)->isChecked() ? QChar(key[0]) : u'-';
            return s;
        };
        QCOMPARE(shown(), QStringLiteral("---"));
        MainWindowDriver::typeKeys("one two three");
        press(Qt::Key_Home);
        press(Qt::Key_Right, {}, 4);
        press(Qt::Key_Right, Qt::ShiftModifier, 3); // "two"
        QTest::mouseClick(button("Bold"), Qt::LeftButton);
        QCOMPARE(shown(), QStringLiteral("B--"));
        QTest::mouseClick(button("Underline"), Qt::LeftButton);
        QCOMPARE(shown(), QStringLiteral("B-U"));
        // The caret inside "two", then in plain text, then a selection partly bold.
        press(Qt::Key_Left);
        press(Qt::Key_Right);
        QCOMPARE(shown(), QStringLiteral("B-U"));
        press(Qt::Key_End);
        QCOMPARE(shown(), QStringLiteral("---"));
        press(Qt::Key_Left, Qt::ShiftModifier | Qt::ControlModifier, 2); // "two three"
        QCOMPARE(shown(), QStringLiteral("---"));
        // Pressed on a mixed selection: all of it bold, and shown so; pressed again, none.
        QTest::mouseClick(button("Bold"), Qt::LeftButton);
        QCOMPARE(shown(), QStringLiteral("B--"));
        QTest::mouseClick(button("Bold"), Qt::LeftButton);
        QCOMPARE(shown(), QStringLiteral("---"));
        QCOMPARE(runs(*in<QTextEdit>(w, "rtbNote")->document()), (QStringList{"---|one ", "--U|two", "---| three"}));
        // With the keyboard: Space on a button shows its new state too.
        press(Qt::Key_A, Qt::ControlModifier);
        press(Qt::Key_Tab, {}, 2);
        QCOMPARE(focused(), QStringLiteral("Toolbar1Italic"));
        press(Qt::Key_Space);
        QCOMPARE(shown(), QStringLiteral("-I-"));
        // Screen readers hear it as a pressed toggle.
        QAccessibleInterface* told = QAccessible::queryAccessibleInterface(button("Italic"));
        QVERIFY(told->state().checkable && told->state().checked);
        QCOMPARE(told->text(QAccessible::Name), QStringLiteral("Italic"));
        delete w.data();
    }

    void shouldWriteEachNoteToAFileOfItsOwnBesideTheDatabase() {
        Window d;
        QPointer<frmRichTextNote> w = d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote");
        QVERIFY(w);
        auto note = in<QTextEdit>(w, "rtbNote");
        typeKeys("Looks {fine} \\ grüß 日本");
        press(Qt::Key_Home, Qt::ShiftModifier);
        QTest::mouseClick(in<QToolBar>(w, "Toolbar1")->widgetForAction(in<QAction>(w, "Italic")), Qt::LeftButton);
        typeIn(in(w, "txtProperty"), "my opinion");
        click(w, "cmdAddNote");
        const QString first = d.h.path() + '.' + kFern + ".rtf";
        QCOMPARE(d.notePath(kFern), first);
        QCOMPARE(d.rowsAdded(), (QList<Row>{{kFern, "my opinion", first}}));
        QCOMPARE(runsOfFile(first), (QStringList{"-I-|Looks {fine} \\ grüß 日本"}));

        // A second note on the same object: a file of its own; each row leads to its note.
        typeIn(note, "second");
        click(w, "cmdAddNote");
        typeIn(note, "third");
        click(w, "cmdAddNote");
        const QString second = d.h.path() + '.' + kFern + ".2.rtf", third = d.h.path() + '.' + kFern + ".3.rtf";
        QCOMPARE(d.rowsAdded(), (QList<Row>{{kFern, "my opinion", first}, {kFern, "my opinion", second},
                                             {kFern, "my opinion", third}}));
        QCOMPARE(runsOfFile(first), (QStringList{"-I-|Looks {fine} \\ grüß 日本"}));
        QCOMPARE(runsOfFile(second), (QStringList{"---|second"}));
        QCOMPARE(runsOfFile(third), (QStringList{"---|third"}));
        // A name a row still leads to stays that note's, also once its file is gone.
        QVERIFY(QFile::remove(second));
        typeIn(note, "fourth");
        click(w, "cmdAddNote");
        QCOMPARE(d.rowsAdded().last().v, d.h.path() + '.' + kFern + ".4.rtf");
        QVERIFY(!QFile::exists(second));
        QCOMPARE(d.h.prompter.shown.size(), 0); // written without a word, as every add is
        delete w.data();
    }

    void shouldPutNotesBesideTheDatabaseInUse() {
        Window d;
        // Set Database to another file holding an object with the same identifier.
        QVERIFY(QDir(d.h.dir.path()).mkpath("other"));
        const QString other = d.h.otherDatabase("other/Garden.mdb", {{kFern, kName, "Fern elsewhere"}});
        d.h.prompter.fileAnswers << other;
        d.action("mnuFileDatabase")->trigger();
        d.search("Fern elsewhere");
        d.clickNode(d.nodeWithKey(kFern));
        QPointer<frmRichTextNote> w = d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote");
        QVERIFY(w);
        click(w, "cmdAddNote"); // the hint and the sample are stored as they stand
        const QString path = other + '.' + kFern + ".rtf";
        QCOMPARE(Store(other).open().rowsOf(kFern).last(), (Row{kFern, "property", path}));
        QCOMPARE(runsOfFile(path), (QStringList{"---|type your note here"}));
        QCOMPARE(d.notesInFolder(), QStringList());
        delete w.data();
    }

    void shouldAddNoRowWhenTheNoteCannotBeWritten() {
        Window d;
        // An identifier too long for a file name: no file can be made for it, as user or root.
        const QString longId = kObjectPrefix + QString(300, 'x');
        d.h.add({{longId, kName, "Long"}});
        d.search("Long");
        d.clickNode(d.nodeWithKey(longId));
        QPointer<frmRichTextNote> w = d.openFromTreeMenu<frmRichTextNote>("mnuT1OAddNewRichtextNote",
                                                                          d.nodeWithKey(longId));
        QVERIFY(w);
        const qsizetype rows = d.h.rowCount();
        click(w, "cmdAddNote");
        const QStringList errors = d.h.prompter.texts(Prompt::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("The note could not be written to " + d.notePath(longId) + ": "), qPrintable(errors[0]));
        QVERIFY(errors[0].endsWith(". Nothing was added."));
        QCOMPARE(d.h.rowCount(), rows);
        QCOMPARE(d.notesInFolder(), QStringList());
        delete w.data();
    }

    void shouldAddNoRowWhenTheDiskRefusesTheNote() {
        Window d;
        QPointer<frmRichTextNote> w = d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote");
        QVERIFY(w);
        typeKeys("kept safe");
        const qsizetype rows = d.h.rowCount();
        const QStringList before = QDir(d.h.dir.path()).entryList(QDir::Files | QDir::Hidden);
        // A disk that takes no more than 100 bytes of any file, as a full one would.
        rlimit was{};
        QVERIFY(getrlimit(RLIMIT_FSIZE, &was) == 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = was;
        small.rlim_cur = 100;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
        click(w, "cmdAddNote");
        setrlimit(RLIMIT_FSIZE, &was);
        std::signal(SIGXFSZ, oldHandler);
        const QStringList errors = d.h.prompter.texts(Prompt::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].startsWith("The note could not be written to " + d.notePath(kFern) + ": "), qPrintable(errors[0]));
        QCOMPARE(d.h.rowCount(), rows);
        // Neither the note nor any part of it is left beside the database.
        QCOMPARE(QDir(d.h.dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        // With room again, the same press stores it.
        click(w, "cmdAddNote");
        QCOMPARE(d.rowsAdded(), (QList<Row>{{kFern, "property", d.notePath(kFern)}}));
        QCOMPARE(runsOfFile(d.notePath(kFern)), QStringList{"---|kept safe"});
        delete w.data();
    }

    void shouldLeaveNoFileWhenTheRowCannotBeStored() {
        Window d;
        QPointer<frmRichTextNote> w = d.open<frmRichTextNote>("mnuT1OAddNewRichtextNote");
        QVERIFY(w);
        SQLite::Database(d.h.path().toStdString(), SQLite::OPEN_READWRITE)
            .exec("CREATE TRIGGER refuse BEFORE INSERT ON DATA BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
        click(w, "cmdAddNote");
        QCOMPARE(d.h.prompter.texts(Prompt::Error).size(), 1);
        QVERIFY(d.h.prompter.texts(Prompt::Error)[0].contains(d.h.path()));
        QCOMPARE(d.rowsAdded(), QList<Row>());
        QCOMPARE(d.notesInFolder(), QStringList());
        delete w.data();
    }

    void shouldPreviewNotesInTheGrid() {
        MainWindowDriver d;
        const auto write = [&](const QString& name, const QByteArray& bytes) { return fileWith(d.h.dir.filePath(name), bytes); };
        QTextDocument written;
        QTextCursor(&written).insertText("This is a simple five paragraph document.\nThe second paragraph.");
        // Endings in any letter case; a note with text in \u escapes and their fallbacks, as word
        // processors write CJK text; and a file that holds no RTF at all.
        const QString wordpad = write("Plan.RTF", rtf::write(written));
        const QString office = write("judo.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\n"
                                                  "\\pard\\plain \\f0\\fs24{\\dbch\\uc1\\u26580\\'3f\\u36947\\'3f}\n\\par }");
        const QString plain = write("plain.Rtf", "A\nB\nC\n");
        const QString picture = pictureFile(d.h.dir.filePath("leaf.jpg"));
        d.h.add({{obj(1), kName, "Album"}, {obj(1), "plan", wordpad}, {obj(1), "judo", office},
                 {obj(1), "gone", d.h.dir.filePath("gone.rtf")}, {obj(1), "plain", plain},
                 {obj(1), "photo", picture}});
        d.search("Album");
        d.clickNode(d.nodeWithKey(obj(1)));
        auto note = d.child<QTextEdit>("rtbNote");
        auto image = d.child<QLabel>("Image1");

        // Notes are read beside the window: they show when they have been read.
        d.clickGridRow(2);
        QTRY_VERIFY(note->toPlainText().startsWith("This is a simple five paragraph document."));
        QVERIFY(note->isVisible() && !image->isVisible());
        QVERIFY(note->isReadOnly());
        d.clickGridRow(3);
        QTRY_COMPARE(note->toPlainText().trimmed(), QStringLiteral("柔道"));
        // Missing, or no RTF inside: an empty, hidden box, and not a word.
        for (int row : {4, 5}) {
            d.clickGridRow(3);
            QTRY_VERIFY(!note->document()->isEmpty());
            d.clickGridRow(row);
            QTRY_VERIFY(!note->isVisible());
            QVERIFY(note->document()->isEmpty());
        }
        d.clickGridRow(3);
        QTRY_VERIFY(!note->document()->isEmpty());
        d.clickGridRow(6);
        QVERIFY(!note->isVisible() && note->document()->isEmpty() && image->isVisible());
        d.clickGridRow(1);
        QVERIFY(!note->isVisible() && !image->isVisible());
        QVERIFY(d.h.prompter.shown.isEmpty());
    }

    void shouldFitALargePictureToThePreviewAsTheWindowGrows() {
        MainWindowDriver d;
        const QString photo = pictureFile(d.h.dir.filePath("wide.jpg"), {2000, 1000});
        QVERIFY(!photo.isEmpty());
        d.h.add({{obj(1), kName, "Meadow"}, {obj(1), "photo", photo}});
        d.search("Meadow");
        d.clickNode(d.nodeWithKey(obj(1)));
        d.clickGridRow(2);
        auto image = d.child<QLabel>("Image1");
        QVERIFY(image->isVisible());
        const QSize designed = image->pixmap().size();
        QCOMPARE(designed, QSize(image->width(), image->width() / 2)); // as wide as the room, same shape
        d.window.resize(d.window.size() + QSize(400, 300));
        QTRY_COMPARE(image->pixmap().width(), designed.width() + 200); // half the extra width
        QCOMPARE(image->pixmap().height(), image->pixmap().width() / 2);
    }
};

QTEST_MAIN(LinksTest)
#include "test_links.moc"
