// Export from the main window and the custom index editor, through their
// real widgets: the .tarvo export with its questions and refusals (the file
// it writes is read back by CPython's pickle and Fernet), the plain module
// export, and the editor's table, buttons and save against the files of the
// custom library.
#include "app/app_fixture.h"

#include "app/export_dialogs/custom_index_editor.h"
#include "check/regimen_check.h"
#include "export/export_key.h"
#include "export/export_test_helpers.h"
#include "export/fernet.h"
#include "export/module_fingerprint.h"
#include "export/protocol_export.h"
#include "export/rename_journal.h"
#include "generate/module_builder.h"
#include "text/unicode_text.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTemporaryDir>

#include <algorithm>

using namespace kavenor;
using namespace kavenor::test;

namespace {

using Kind = MessageBox::Kind;

// Gives an empty Information record when no box has been shown, so that a test whose box never
// came fails on a comparison of title or text instead of reading past the end of an empty list.
const MessageBox::Record &last_box()
{
    static const MessageBox::Record none {Kind::Information, {}, {}, {}};
    return MessageBox::shown().isEmpty() ? none : MessageBox::shown().constLast();
}

// Turns a box kind into the word used in the expected lists, so that a failing comparison prints
// "question" and not a bare number. The switch has no default, which lets the compiler point out a
// kind added later without a word here; "?" is left for a value outside the enumeration.
const char *kind_name(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return "information";
    case Kind::Warning:
        return "warning";
    case Kind::Error:
        return "error";
    case Kind::Question:
        return "question";
    case Kind::TextInput:
        return "text input";
    case Kind::OpenFile:
        return "open file";
    case Kind::SaveFile:
        return "save file";
    case Kind::Folder:
        return "folder";
    case Kind::Print:
        return "print";
    }
    return "?";
}

// The kinds of the boxes shown so far, in order.
QStringList kinds_shown()
{
    QStringList kinds;
    for (const MessageBox::Record &record : MessageBox::shown())
        kinds.append(QLatin1String(kind_name(record.kind)));
    return kinds;
}

// Names in a folder, hidden ones too, sorted; "<none>" when it is missing.
QStringList folder_entries(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return {QStringLiteral("<none>")};
    // Hidden entries are asked for so that a leftover under a temporary name such as
    // ".a.tarvo.renaming" shows up in the comparisons. Sorting by name makes the result
    // independent of the order in which the file system returns entries.
    return QDir(path).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Points the export key at a file of the test's own for the life of the
// object.
class ExportKeyEnv
{
public:
    // The old state is taken in the initialisers, before the body overwrites the variable. Whether
    // it was set is kept apart from its value, because qgetenv returns an empty array both for an
    // unset variable and for one set to nothing.
    explicit ExportKeyEnv(const QString &path)
        : had_(qEnvironmentVariableIsSet(EXPORT_KEY_ENV))
        , old_(qgetenv(EXPORT_KEY_ENV))
    {
        qputenv(EXPORT_KEY_ENV, QFile::encodeName(path));
    }
    // Puts the variable back as it was, and removes it if it was not set before, so that one
    // test's key path does not reach the next test or whatever else runs in this process.
    ~ExportKeyEnv()
    {
        if (had_)
            qputenv(EXPORT_KEY_ENV, old_);
        else
            qunsetenv(EXPORT_KEY_ENV);
    }
    // A copy would restore the variable when it is destroyed, while the first object still counts
    // on its own path being set; so copying is ruled out.
    ExportKeyEnv(const ExportKeyEnv &) = delete;
    ExportKeyEnv &operator=(const ExportKeyEnv &) = delete;

private:
    bool had_;
    QByteArray old_;
};

// A main window whose host folder and export key live in a temporary folder.
struct ExportFixture
{
    // How far the machine is prepared: with HostAndKey an export goes straight to the question for
    // the file name, with HostOnly the key is missing, and with Nothing the folder chooser comes
    // first.
    enum Setup { HostAndKey, HostOnly, Nothing };

    // key_path() reads dir in this initialiser, which works only because dir is declared before
    // key_env. The window in f is built earlier still, before the variable points at the test's
    // key.
    explicit ExportFixture(Setup setup = HostAndKey)
        : key_env(key_path())
    {
        // The host path is only entered in the settings; the folder itself is not created. Tests
        // that need it on disk make it themselves, and others check that it still does not exist.
        if (setup != Nothing)
            f.edit_settings_in_memory([this](Json &map) { set_tarvo_path(map, host()); });
        // Failures in this constructor end the run with qFatal. A QVERIFY here would merely return
        // from the constructor, and the test would go on with a half-prepared fixture.
        if (setup == HostAndKey && !write_new_export_key(key_path()))
            qFatal("cannot write the test's export key");
        // A draft the regimen check finds no error in, so that the export
        // asks only what each test is about.
        f.add(QStringLiteral("Етопозид"), QStringLiteral("мг/кв.м."), QStringLiteral("100"),
            QStringLiteral("1-3"));
        // The skeleton is made after the drug is added, and the check below runs on the finished
        // draft. A test that adds further drugs and wants them in the skeleton has to press the
        // button again.
        QTest::mouseClick(f.form->skeleton_button, Qt::LeftButton);
        if (error_count(check_regimen(f.app->draft())) != 0)
            qFatal("the export tests' draft has errors");
    }

    QString host() const { return dir.filePath(QStringLiteral("host")); }
    QString lib() const { return dir.filePath(QStringLiteral("host/data/custom_lib")); }
    // The key lies beside the host folder, not inside it, so that the listings of host, data and
    // custom_lib in the tests never contain it.
    QString key_path() const { return dir.filePath(QStringLiteral("keys/export.key")); }
    // Takes the name without its extension, as the index and the editor hold it: "ac" gives
    // host/data/custom_lib/ac.tarvo under the temporary folder.
    QString protocol(const QString &stub) const
    {
        return lib() + u'/' + stub + QStringLiteral(".tarvo");
    }
    QString index() const { return lib() + QStringLiteral("/custom_index.index"); }

    // Presses "Експорт у .tarvo" with the answers queued for its questions.
    void export_with(const QList<QVariant> &answers)
    {
        // The answers go in before the click, since the boxes are asked and answered while the
        // click is being handled. They are used in the order of the questions: for a first export
        // the folder, then yes or no to the key, then the file name.
        for (const QVariant &answer : answers)
            MessageBox::push_answer(answer);
        QTest::mouseClick(f.form->export_button, Qt::LeftButton);
        // An answer left over means that the export asked fewer questions than the test expected.
        // The macro returns only from this helper, but the failure is still recorded against the
        // running test.
        QCOMPARE(MessageBox::pending_answers(), 0);
    }

    // The order of these members matters. key_env is made last, because its path comes from dir,
    // and is destroyed first, so that the variable no longer points into the temporary folder when
    // dir removes it.
    AppFixture f;
    QTemporaryDir dir;
    ExportKeyEnv key_env;
};

// Reads a protocol file as the host does, with pickle and Fernet, and gives
// the function names (one line of JSON) and then the functions' texts joined
// by line breaks. Also checks that the bytes are exactly pickle's own.
const char DECRYPT_SCRIPT[] = R"PY(
import json, pickle, sys
from cryptography.fernet import Fernet
with open(sys.argv[1], 'rb') as fh:
    key = fh.read().strip()
with open(sys.argv[2], 'rb') as fh:
    raw = fh.read()
token = pickle.loads(raw)
assert isinstance(token, bytes)
assert raw == pickle.dumps(token, protocol=4), 'not pickle protocol 4 bytes'
functions = json.loads(Fernet(key).decrypt(token).decode('utf-8'))
sys.stdout.write(json.dumps(list(functions), ensure_ascii=False) + '\n')
sys.stdout.write('\n'.join(functions.values()))
)PY";

// The fingerprint of a protocol file, taken independently of the program:
// SHA-256 of the decrypted function map, first 16 hex digits in fours.
const char FINGERPRINT_SCRIPT[] = R"PY(
import hashlib, pickle, sys
from cryptography.fernet import Fernet
with open(sys.argv[1], 'rb') as fh:
    key = fh.read().strip()
with open(sys.argv[2], 'rb') as fh:
    token = pickle.loads(fh.read())
digits = hashlib.sha256(Fernet(key).decrypt(token)).hexdigest()[:16]
sys.stdout.write(' '.join(digits[i:i + 4] for i in range(0, 16, 4)))
)PY";

// Drives the custom index editor while it is open.
struct IndexEditor
{
    // The open dialog, set by with_editor and not owned here. The pointer is meant for use inside
    // the action only; it must not be kept once the editor has closed.
    CustomIndexEditor *dialog = nullptr;

    // The widgets are looked up by object name, so these names are part of what the dialog must
    // keep. A renamed widget gives a null pointer here, and the next use of it crashes the test.
    QTreeWidget *table() const
    {
        return dialog->findChild<QTreeWidget *>(QStringLiteral("indexTable"));
    }
    QLineEdit *title_entry() const
    {
        return dialog->findChild<QLineEdit *>(QStringLiteral("titleEntry"));
    }
    QLineEdit *stub_entry() const
    {
        return dialog->findChild<QLineEdit *>(QStringLiteral("stubEntry"));
    }

    // Gives the table as it stands on screen, one "title|stub" string per row from the top. It
    // shows unsaved edits too, so a test compares it with the index file to tell table and disk
    // apart.
    QStringList rows() const
    {
        QStringList rows;
        for (int i = 0; i < table()->topLevelItemCount(); ++i)
            rows.append(
                table()->topLevelItem(i)->text(0) + u'|' + table()->topLevelItem(i)->text(1));
        return rows;
    }

    // Replaces the selection instead of adding to it, so that rows left selected by an earlier
    // step are not deleted or replaced as well. Row numbers count from 0 in the table as it is
    // now; a deletion moves the rows below it up.
    void select(const QList<int> &rows) const
    {
        table()->clearSelection();
        for (int row : rows)
            table()->topLevelItem(row)->setSelected(true);
    }

    // The texts go in exactly as given, blanks included, since trimming and refusing them is the
    // dialog's task and is what the tests look at.
    void set_entries(const QString &title, const QString &stub) const
    {
        title_entry()->setText(title);
        stub_entry()->setText(stub);
    }

    // Finds the button by object name, not by its caption. A missing button fails the test with
    // the name that was searched for, instead of sending a click to a null widget.
    void press(const char *name) const
    {
        auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
        QVERIFY2(button, name);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Selects a row, fills the entries and presses "Замінити".
    void replace(int row, const QString &title, const QString &stub) const
    {
        select({row});
        set_entries(title, stub);
        press("replaceButton");
    }
};

// Opens the editor from its menu entry and runs action while it is open.
// Returns whether it opened.
bool with_editor(ExportFixture &x, const std::function<void(IndexEditor &)> &action)
{
    // trigger() does not return until the editor has closed, so the action has to be registered
    // with when_modal beforehand. The result is false when no editor came up, and also when a
    // modal window is still open afterwards.
    bool opened = false;
    AppFixture::when_modal([&](QWidget *dialog) {
        // The cast yields null if some other modal window came up, such as an unexpected error
        // dialog. The check then leaves the lambda before opened is set, and the caller's QVERIFY
        // fails as well.
        IndexEditor editor {qobject_cast<CustomIndexEditor *>(dialog)};
        QVERIFY(editor.dialog);
        opened = true;
        action(editor);
    });
    x.f.app->action(QStringLiteral("customIndexAction"))->trigger();
    return opened && QApplication::activeModalWidget() == nullptr;
}

// A custom library holding the index text and protocol files whose content
// is their own name.
void make_library(const ExportFixture &x, const QByteArray &index, const QStringList &stubs)
{
    // No folder is created first, although the fixture leaves custom_lib missing, so this relies
    // on write_file making the missing parents.
    QVERIFY(write_file(x.index(), index));
    // Because each file holds the name it started with, a test can follow it through a rename:
    // ac60.tarvo holding "ac_old" was moved, not written anew. The stubs need not match the index,
    // which lets a test set up rows without files and files without rows.
    for (const QString &stub : stubs)
        QVERIFY(write_file(x.protocol(stub), stub.toUtf8()));
}

// Shared by two places in the editor: "Додати" and "Замінити" refuse an entry with it, and saving
// refuses a table in which a row read from the file breaks the same rule. The main window's export
// words its own refusal differently.
const QString STUB_CHARS_WARNING
    = QStringLiteral("Назва файлу може містити тільки латинські літери, цифри та підкреслення.\n"
                     "Без пробілів, без розширення .tarvo.");

} // namespace

// Each private slot is a test, and a slot with the same name plus "_data" supplies its rows. Tests
// build their own fixture and so their own temporary host folder, key and window. Where a test
// makes a second pass, it clears the recorded boxes in between, so that kinds_shown lists the
// later pass alone.
class TestExportDialogs : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this slot by its name once, before the first test, so the shortened PATH holds
    // for the whole process.
    void initTestCase()
    {
        // The export's self-check runs Debian's python3, as on a user's
        // machine.
        qputenv("PATH", "/usr/bin:/bin");
    }

    // ------------------------------------------------------------ .tarvo

    // The first export from the window alone: no host folder and no key
    // yet. The folder chooser comes first; cancelled, nothing happens.
    void first_export_asks_for_the_folder_and_makes_the_key()
    {
        {
            // Each case has its own block, so that the window, the folder and the key variable of
            // one are gone before the next is set up.
            ExportFixture x(ExportFixture::Nothing);
            // With no answer queued the folder chooser counts as cancelled. The checks below show
            // that this leaves no trace: no path in the settings and no key file.
            x.export_with({});
            QCOMPARE(kinds_shown(), QStringList {QStringLiteral("folder")});
            QCOMPARE(last_box().title, QStringLiteral("Оберіть корінь папки Tarvodesk"));
            QVERIFY(x.f.settings.tarvo_path().isEmpty());
            QVERIFY(!QFileInfo::exists(x.key_path()));
        }
        MessageBox::clear();
        // Declining the key leaves the folder chosen and writes nothing.
        {
            ExportFixture x(ExportFixture::Nothing);
            // The false answers the key question. The chosen path is kept all the same, since it
            // was accepted one step earlier, but the export ends without the question for a file
            // name.
            x.export_with({x.host(), false});
            QCOMPARE(kinds_shown(), (QStringList {"folder", "question"}));
            QCOMPARE(last_box().title, QStringLiteral("Ключ експорту"));
            QCOMPARE(last_box().text,
                QStringLiteral("Ключа експорту ще немає. Ним шифруються файли .tarvo; той самий "
                               "ключ треба вказати Tarvodesk.\nФайл ключа: %1")
                    .arg(QDir::toNativeSeparators(x.key_path())));
            QCOMPARE(x.f.settings.tarvo_path(), x.host());
            QVERIFY(!QFileInfo::exists(x.key_path()));
            // The path was taken into the settings although no folder stands there yet, and
            // declining the key stops the export before anything under it is created.
            QCOMPARE(folder_entries(x.host()), QStringList {QStringLiteral("<none>")});
        }
        MessageBox::clear();
        // Accepted, the key is made as kavenor-tool keygen makes it (the
        // owner's alone) and the export goes on to the file.
        {
            ExportFixture x(ExportFixture::Nothing);
            QVERIFY(QDir().mkpath(x.host()));
            x.export_with({x.host(), true, QStringLiteral("first")});
            QCOMPARE(
                kinds_shown(), (QStringList {"folder", "question", "text input", "information"}));
            QVERIFY(load_export_key_from(x.key_path()).ok());
            // On Unix Qt reports the owner's rights twice, as Owner and as User when the file
            // belongs to the current user, so both pairs are listed. Equality then also proves
            // that group and others have no rights, that is mode 0600.
            QCOMPARE(QFileInfo(x.key_path()).permissions(),
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                    | QFileDevice::WriteUser);
            QVERIFY(QFileInfo::exists(x.protocol(QStringLiteral("first"))));
            // The new key is told in the status bar and not in a box of its own, which is why the
            // list above holds four boxes and not five.
            QCOMPARE(x.f.app->statusBar()->currentMessage(),
                QStringLiteral("Ключ експорту створено: ")
                    + QDir::toNativeSeparators(x.key_path()));
        }
    }

    // Each row puts something at the key path that is not a usable key. This differs from having
    // no key at all, where the user is offered a new one.
    void export_without_usable_key_stops_before_anything_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file at all
        QTest::addColumn<bool>("folder"); // a folder where the file should be
        // A real key is 32 bytes in URL-safe Base64, which makes 44 characters with one "=" at the
        // end. The row that keeps 43 therefore loses just the padding.
        const QByteArray key = *Fernet::generate_key_text();
        QTest::newRow("a folder") << QByteArray() << true;
        // QByteArray("") is empty but not null, so the test writes a file of zero bytes; a
        // default-made QByteArray() would mean no file.
        QTest::newRow("empty") << QByteArray("") << false;
        QTest::newRow("not a key") << QByteArray("correct horse battery staple\n") << false;
        QTest::newRow("one character short") << key.left(43) << false;
        // 32 bytes are the right length, but three bytes of 0xfb encode as "+/v7" in the standard
        // alphabet and as "-_v7" in the URL-safe one. The row fails on its characters alone.
        QTest::newRow("standard Base64 alphabet") << QByteArray(32, '\xfb').toBase64() << false;
        // 33 bytes encode to 33 / 3 * 4 = 44 characters, the same length as a real key. Only the
        // decoded size, one byte too many, gives it away.
        QTest::newRow("33 bytes") << QByteArray(33, 'k').toBase64(QByteArray::Base64UrlEncoding)
                                  << false;
    }
    void export_without_usable_key_stops_before_anything()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, folder);
        ExportFixture x(ExportFixture::HostOnly);
        // A folder at the key path exists but cannot be read as a file, which is the case where
        // the message leaves out the advice on making a key.
        if (folder)
            QVERIFY(QDir().mkpath(x.key_path()));
        else if (!content.isNull())
            QVERIFY(write_file(x.key_path(), content));

        // No answers are queued because no question may come: the error has to be the sole box,
        // without the offer to create a key over what is already there.
        x.export_with({});
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("error")});
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        // In kavenor-tool's words: the file expected (never its content) and,
        // unless the file is there but cannot be read, how to make one.
        const QString shown = QDir::toNativeSeparators(x.key_path());
        QVERIFY2(last_box().text.contains(shown), qPrintable(last_box().text));
        if (!folder)
            QVERIFY(last_box().text.endsWith(
                QStringLiteral("Створіть його командою «kavenor-tool keygen» і вкажіть Tarvodesk "
                               "той самий ключ.")));
        // The guard is needed for the empty rows: every string contains the empty string, so the
        // check would fail there although nothing was given away. The content is trimmed because a
        // final line break would keep the text from ever matching.
        if (!content.trimmed().isEmpty())
            QVERIFY(!last_box().text.contains(QString::fromLatin1(content.trimmed())));
        // The key is looked at before custom_lib is created, so a refused export leaves the host
        // folder unmade.
        QCOMPARE(folder_entries(x.host()), QStringList {QStringLiteral("<none>")});
        MessageBox::clear();
    }

    // The rows show how a title becomes a proposed name: letters are transliterated and lowered,
    // blanks turn into underscores, and other signs drop out.
    void default_file_name_from_title_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stub");
        // The plus sign drops out while the blanks on both sides of it stay as underscores, hence
        // the two in a row in the expected name.
        QTest::newRow("words and plus") << QStringLiteral("Паклітаксел + карбоплатин")
                                        << QStringLiteral("paklitaksel__karboplatyn");
        QTest::newRow("empty") << QString() << QStringLiteral("test");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("test");
        // There are two different fallbacks: a title that is empty or blank gives "test", while a
        // title with signs of which none can be kept gives "regimen".
        QTest::newRow("nothing left") << QStringLiteral("№№") << QStringLiteral("regimen");
        QTest::newRow("Latin with hyphen")
            << QStringLiteral("FOLFOX-4") << QStringLiteral("folfox4");
    }
    void default_file_name_from_title()
    {
        QFETCH(QString, title);
        QFETCH(QString, stub);
        ExportFixture x;
        x.f.form->title_entry->setText(title);
        // An invalid QVariant stands for the Cancel button. It is not the same as an empty
        // QString, which is an answer given with nothing typed and is refused with a warning.
        x.export_with({QVariant()}); // cancel
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("text input")});
        QCOMPARE(last_box().title, QStringLiteral("Збереження .tarvo"));
        QCOMPARE(last_box().text,
            QStringLiteral("Введіть назву файлу (латинські літери, цифри, _; без розширення):"));
        QCOMPARE(last_box().initial, stub);
        // Cancelling leaves the folder made and nothing in it.
        QCOMPARE(folder_entries(x.lib()), QStringList());
    }

    void refused_file_names_data()
    {
        QTest::addColumn<QString>("answer");
        // The kind travels as an int, a type that the test table can store without a registration
        // of the enumeration; the test casts it back.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        const QString empty = QStringLiteral("Назва файлу не може бути порожньою.");
        QTest::newRow("empty") << QString() << int(Kind::Warning) << QStringLiteral("Увага");
        QTest::newRow("blanks") << QStringLiteral("  \t ") << int(Kind::Warning)
                                << QStringLiteral("Увага");
        // A dot is refused like any other sign, so typing the extension is an error and is not
        // quietly removed. The last two names would lead out of custom_lib or into a folder below
        // it if they were joined to the path.
        for (const char *name :
            {"with.dot", "with-hyphen", "with blank", "файл", "x.tarvo", "../up", "a/b"})
            QTest::newRow(name) << QString::fromUtf8(name) << int(Kind::Error)
                                << QStringLiteral("Помилка");
    }
    void refused_file_names()
    {
        QFETCH(QString, answer);
        QFETCH(int, kind);
        QFETCH(QString, title);
        ExportFixture x;
        // The refusal ends the export: after the warning or error the name is not asked again, as
        // the two recorded boxes show.
        x.export_with({answer});
        QCOMPARE(kinds_shown(),
            (QStringList {QStringLiteral("text input"), QLatin1String(kind_name(Kind(kind)))}));
        QCOMPARE(last_box().title, title);
        if (Kind(kind) == Kind::Warning)
            QCOMPARE(last_box().text, QStringLiteral("Назва файлу не може бути порожньою."));
        else
            QCOMPARE(last_box().text,
                QStringLiteral("Назва файлу може містити ТІЛЬКИ:\n"
                               "• латинські літери (A–Z, a–z)\n"
                               "• цифри (0–9)\n"
                               "• підкреслення (_)\n\n"
                               "Будь ласка, виправте назву."));
        QCOMPARE(folder_entries(x.lib()), QStringList());
        // Looks one level higher as well, because a file written for "../up" would land in
        // host/data and not in the folder checked above.
        QCOMPARE(folder_entries(x.dir.filePath(QStringLiteral("host/data"))),
            QStringList {QStringLiteral("custom_lib")});
    }

    void export_writes_protocol_and_index_line_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("default name")
            << QStringLiteral("Паклітаксел + карбоплатин")
            << QStringLiteral("paklitaksel__karboplatyn")
            << QStringLiteral("paklitaksel__karboplatyn")
            << QByteArray("Паклітаксел + карбоплатин:paklitaksel__karboplatyn\n");
        QTest::newRow("empty title") << QString() << QStringLiteral("test")
                                     << QStringLiteral("test") << QByteArray("test:test\n");
        // Blanks are cut from the ends of both the title and the typed name before they are used,
        // so "  AC  " and "  ac_60  " give the line "AC:ac_60" and the file ac_60.tarvo.
        QTest::newRow("title trimmed, name trimmed")
            << QStringLiteral("  AC  ") << QStringLiteral("  ac_60  ") << QStringLiteral("ac_60")
            << QByteArray("AC:ac_60\n");
        QTest::newRow("colon in title") << QStringLiteral("Схема: AC") << QStringLiteral("ac")
                                        << QStringLiteral("ac") << QByteArray("Схема: AC:ac\n");
    }
    // Checks a whole successful export: the boxes, the index line, the files made and what the
    // final message tells.
    void export_writes_protocol_and_index_line()
    {
        QFETCH(QString, title);
        QFETCH(QString, answer);
        QFETCH(QString, stub);
        QFETCH(QByteArray, line);
        ExportFixture x;
        x.f.form->title_entry->setText(title);
        // Worked out from the draft's module text, before the export and apart from it, so that
        // the fingerprint shown in the message has a value to be compared with that did not come
        // from the export.
        const Result<QString> fingerprint
            = module_text_fingerprint(build_module_text(x.f.app->draft()));
        QVERIFY(fingerprint);
        x.export_with({answer});
        QCOMPARE(kinds_shown(),
            (QStringList {QStringLiteral("text input"), QStringLiteral("information")}));
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QCOMPARE(last_box().text,
            QStringLiteral(".tarvo-файл збережено:\n") + QDir::toNativeSeparators(x.protocol(stub))
                + QStringLiteral("\nВідбиток модуля: ") + *fingerprint);
        // The index did not exist before, so this also proves that the export creates it and
        // writes one line ending in a line break.
        QCOMPARE(read_file(x.index()), line);
        QStringList files {QStringLiteral("custom_index.index"), stub + QStringLiteral(".tarvo")};
        // The place of the protocol file depends on its name: "ac.tarvo" comes before
        // "custom_index.index", "test.tarvo" after it. Sorting brings the expected list into the
        // order of folder_entries.
        files.sort();
        QCOMPARE(folder_entries(x.lib()), files);
        // The key is never told.
        const QString key = QString::fromLatin1(read_file(x.key_path()).trimmed());
        for (const MessageBox::Record &record : MessageBox::shown())
            QVERIFY(!record.text.contains(key));
    }

    void exported_file_decrypts_to_the_module_the_app_built()
    {
        ExportFixture x;
        x.f.form->title_entry->setText(QStringLiteral("Доцетаксел «щотижня»"));
        x.f.add(QStringLiteral("Доцетаксел"), QStringLiteral("мг/кв.м."), QStringLiteral("35"),
            QStringLiteral("1,8,15"));
        // The box is ticked for the one drug added next and cleared again straight after, so that
        // it does not stay on for the rest of the test.
        x.f.form->support_check->setChecked(true);
        x.f.add(QStringLiteral("Дексаметазон"), QStringLiteral("мг"), QStringLiteral("8"));
        x.f.form->support_check->setChecked(false);
        // The fixture made its skeleton with etoposide alone; it is made again here, now that two
        // more drugs have been added.
        QTest::mouseClick(x.f.form->skeleton_button, Qt::LeftButton);
        // These characters are awkward inside Python source: braces, a line break, a tab, a
        // backslash and a quote. An error in escaping them would show as a difference in the
        // comparison at the end.
        x.f.form->comments_text->setPlainText(
            QStringLiteral("Контроль аналізів: {d[1]}\n\tтаб «лапки» \\ '"));
        x.f.form->info_text->setPlainText(QStringLiteral("Щотижневий режим."));
        const QString module = build_module_text(x.f.app->draft());

        x.export_with({QStringLiteral("doc_weekly")});
        QVERIFY(last_box().text.startsWith(QStringLiteral(".tarvo-файл збережено:\n")
            + QDir::toNativeSeparators(x.protocol(QStringLiteral("doc_weekly")))
            + QStringLiteral("\nВідбиток модуля: ")));
        // The fingerprint told is that of the file written, as anyone can
        // take it from the file and the key.
        QByteArray digest, digest_err;
        QCOMPARE(
            run_python(QString::fromLatin1(FINGERPRINT_SCRIPT),
                {x.key_path(), x.protocol(QStringLiteral("doc_weekly"))}, {}, &digest, &digest_err),
            0);
        QVERIFY2(digest_err.isEmpty(), digest_err.constData());
        // Sixteen hexadecimal digits in four groups with three blanks between them make 19
        // characters.
        QCOMPARE(digest.size(), 19);
        QVERIFY(last_box().text.endsWith(
            u'\n' + export_text::fingerprint(QString::fromLatin1(digest))));

        QByteArray out, err;
        // Exit code 0 means that the script's own assertions held too: the file unpickles to
        // bytes, and those bytes pickled again with protocol 4 give the same file.
        QCOMPARE(run_python(QString::fromLatin1(DECRYPT_SCRIPT),
                     {x.key_path(), x.protocol(QStringLiteral("doc_weekly"))}, {}, &out, &err),
            0);
        QVERIFY2(err.isEmpty(), err.constData());
        // json.dumps writes the list of names on one line and escapes line breaks inside strings,
        // so the first line break in the output is the end of the list and the functions' text
        // begins right after it.
        const qsizetype newline = out.indexOf('\n');
        // Order counts as well as content: the names come out as they stand in the encrypted map.
        QCOMPARE(out.left(newline),
            QByteArray(R"(["regimen_title", "input_data", "create", "regimen_info"])"));
        // The functions are the module from its first "def" on: the header
        // and imports are the host's.
        const qsizetype first_def = module.indexOf(QStringLiteral("\ndef regimen_title():")) + 1;
        QVERIFY(first_def > 0);
        // The texts are compared whole. Apart from the one line break that the script puts between
        // two functions, every character from the first "def" on must be in one of them; only
        // white space at the end of the module is left out of account.
        QCOMPARE(QString::fromUtf8(out.mid(newline + 1)), rstrip_ws(module.mid(first_def)));
    }

    void overwrite_is_asked_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("no") << false;
        QTest::newRow("yes") << true;
    }
    void overwrite_is_asked()
    {
        QFETCH(bool, yes);
        ExportFixture x;
        x.f.form->title_entry->setText(QStringLiteral("AC"));
        x.export_with({QStringLiteral("ac")});
        // Kept for both rows: after "no" the file must still have these bytes, after "yes" it must
        // not.
        const QByteArray first = read_file(x.protocol(QStringLiteral("ac")));
        MessageBox::clear();

        x.export_with({QStringLiteral("ac"), yes});
        // Box 0 is the question for the file name, so the question about overwriting is box 1. It
        // comes after the name, since only then is it known which file is meant.
        QCOMPARE(MessageBox::shown().at(1).kind, Kind::Question);
        QCOMPARE(MessageBox::shown().at(1).title, QStringLiteral("Підтвердження"));
        QCOMPARE(MessageBox::shown().at(1).text,
            QStringLiteral("Файл ac.tarvo вже існує в custom_lib.\nПерезаписати?"));
        if (yes) {
            QCOMPARE(last_box().title, QStringLiteral("OK"));
            // A new token (time stamp and IV), the same line twice.
            QVERIFY(read_file(x.protocol(QStringLiteral("ac"))) != first);
            // The export appends to the index without looking for a line that is already there, so
            // a repeated export lists the protocol twice.
            QCOMPARE(read_file(x.index()), QByteArray("AC:ac\nAC:ac\n"));
        } else {
            // After "no" nothing more is shown, neither a message of success nor one of failure,
            // and the index gets no second line.
            QCOMPARE(MessageBox::shown().size(), 2);
            QCOMPARE(read_file(x.protocol(QStringLiteral("ac"))), first);
            QCOMPARE(read_file(x.index()), QByteArray("AC:ac\n"));
        }
        QCOMPARE(folder_entries(x.lib()),
            (QStringList {QStringLiteral("ac.tarvo"), QStringLiteral("custom_index.index")}));
    }

    void index_line_follows_an_index_without_final_line_break()
    {
        ExportFixture x;
        // The old last line has no line break. The export has to add one before its own line, or
        // the two would run together as "Old:oldNew:new_one".
        QVERIFY(write_file(x.index(), "Old:old"));
        x.f.form->title_entry->setText(QStringLiteral("New"));
        x.export_with({QStringLiteral("new_one")});
        QCOMPARE(read_file(x.index()), QByteArray("Old:old\nNew:new_one\n"));
    }

    void failing_folder_is_reported()
    {
        ExportFixture x(ExportFixture::HostOnly);
        // The host root is a plain file: no folder can be made under it.
        QVERIFY(write_file(x.host(), "not a folder"));
        // A good key is needed to get as far as the folder: the key is checked first, and without
        // one the export would stop at the key question instead.
        QVERIFY(write_new_export_key(x.key_path()));
        x.export_with({});
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("error")});
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        QVERIFY2(
            last_box().text.startsWith(QStringLiteral("Не вдалося створити папку custom_lib:\n")),
            qPrintable(last_box().text));
        // Something must follow the fixed heading, so that the user is told a reason and not just
        // that it failed.
        QVERIFY(last_box().text.size()
            > QStringLiteral("Не вдалося створити папку custom_lib:\n").size());
        MessageBox::clear();
    }

    // "Так" to the overwrite of a protocol file that is a symbolic link
    // still writes nothing through it.
    void linked_protocol_file_is_not_written_through()
    {
        ExportFixture x;
        QVERIFY(QDir().mkpath(x.lib()));
        const QString target = x.dir.filePath(QStringLiteral("elsewhere.tarvo"));
        QVERIFY(write_file(target, "mine"));
        QVERIFY(QFile::link(target, x.protocol(QStringLiteral("ln"))));
        // The link points to an existing file, so the name counts as taken and the overwrite
        // question comes first; the refusal follows only after "yes".
        x.export_with({QStringLiteral("ln"), true});
        QCOMPARE(kinds_shown(),
            (QStringList {QStringLiteral("text input"), QStringLiteral("question"),
                QStringLiteral("error")}));
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        QCOMPARE(last_box().text,
            QStringLiteral("Експорт .tarvo не вдався:\n") + x.protocol(QStringLiteral("ln"))
                + QStringLiteral(" є символьним посиланням; Kavenor не записує файли через "
                                 "посилання."));
        // The file behind the link keeps its content. The index is not created either, because its
        // line is added only after the protocol file has been written.
        QCOMPARE(read_file(target), QByteArray("mine"));
        QVERIFY(!QFileInfo::exists(x.index()));
    }

    // A save of the index that stopped half-way (a file still under its
    // temporary name) is finished by the next export or opening of the
    // editor, which say so before anything else.
    void interrupted_index_save_is_finished_data()
    {
        QTest::addColumn<bool>("by_editor");
        QTest::newRow("by the editor") << true;
        QTest::newRow("by an export") << false;
    }
    void interrupted_index_save_is_finished()
    {
        QFETCH(bool, by_editor);
        ExportFixture x;
        // The state on disk at the moment of the stop: the index still has its old lines, and
        // a.tarvo is gone from its own name and lies under the temporary one written next. Only
        // b.tarvo is in place.
        make_library(x, "A:a\nB:b\n", {QStringLiteral("b")});
        QVERIFY(write_file(x.lib() + QStringLiteral("/.a.tarvo.renaming"), "a"));
        RenameJournal journal;
        // The journal holds what is needed to go on: a is to become c, by way of the temporary
        // name, and the rows are those the finished index should have. Recovery therefore does not
        // depend on the old index.
        journal.renames = {{"a", "c", ".a.tarvo.renaming", {0}}};
        journal.rows = {{"A", "c"}, {"B", "b"}};
        QVERIFY(write_rename_journal(x.lib(), journal));
        const QString notice
            = QStringLiteral("Відновлено незавершене перейменування протоколів (1 файлів).");
        if (by_editor) {
            QVERIFY(with_editor(x, [&](IndexEditor &e) {
                // The notice is already there when the action starts, so recovery is over before
                // the user sees the table, and the rows below are read from the finished index.
                QCOMPARE(kinds_shown(), QStringList {QStringLiteral("warning")});
                QCOMPARE(last_box().title, QStringLiteral("Попередження"));
                QCOMPARE(last_box().text, notice);
                QCOMPARE(e.rows(), (QStringList {QStringLiteral("A|c"), QStringLiteral("B|b")}));
                e.press("saveButton");
            }));
            QCOMPARE(read_file(x.index()), QByteArray("A:c\nB:b\n"));
        } else {
            x.f.form->title_entry->setText(QStringLiteral("Нова"));
            x.export_with({QStringLiteral("nova")});
            QCOMPARE(kinds_shown(),
                (QStringList {QStringLiteral("warning"), QStringLiteral("text input"),
                    QStringLiteral("information")}));
            QCOMPARE(MessageBox::shown().at(0).title, QStringLiteral("Попередження"));
            QCOMPARE(MessageBox::shown().at(0).text, notice);
            // The new line is added to the recovered index. Appending first and recovering
            // afterwards would lose it, as the rows in the journal know nothing of this export.
            QCOMPARE(read_file(x.index()), QByteArray("A:c\nB:b\nНова:nova\n"));
        }
        QCOMPARE(read_file(x.protocol(QStringLiteral("c"))), QByteArray("a"));
        QCOMPARE(read_file(x.protocol(QStringLiteral("b"))), QByteArray("b"));
        // No temporary name may be left. The listing includes hidden files, without which this
        // check could not fail.
        QVERIFY(!folder_entries(x.lib()).join(u' ').contains(QStringLiteral(".a.tarvo")));
        QVERIFY(!QFileInfo::exists(rename_journal_path(x.lib())));
    }

    void failing_write_keeps_index_and_old_file()
    {
        ExportFixture x;
        x.f.form->title_entry->setText(QStringLiteral("AC"));
        // A folder holds the name: it is offered for overwriting, yet cannot
        // be written over.
        QVERIFY(QDir().mkpath(x.protocol(QStringLiteral("ac"))));
        // The name counts as taken by whatever stands there, not just by a file, so the question
        // is asked and "yes" leads into the failing write.
        x.export_with({QStringLiteral("ac"), true});
        QCOMPARE(kinds_shown(),
            (QStringList {QStringLiteral("text input"), QStringLiteral("question"),
                QStringLiteral("error")}));
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        QVERIFY2(last_box().text.startsWith(QStringLiteral("Експорт .tarvo не вдався:\n")),
            qPrintable(last_box().text));
        QVERIFY(QFileInfo(x.protocol(QStringLiteral("ac"))).isDir());
        QVERIFY(!QFileInfo::exists(x.index()));
    }

    // The protocol file is written before the index line, so a failure of the line leaves a usable
    // export. It is therefore told as a warning and the success message still follows, in that
    // order.
    void failing_index_line_is_a_warning_before_success()
    {
        ExportFixture x;
        // A folder under the index's name makes adding the line fail, while the protocol file
        // beside it can still be written.
        QVERIFY(QDir().mkpath(x.index()));
        x.f.form->title_entry->setText(QStringLiteral("AC"));
        x.export_with({QStringLiteral("ac")});
        QCOMPARE(kinds_shown(),
            (QStringList {QStringLiteral("text input"), QStringLiteral("warning"),
                QStringLiteral("information")}));
        const MessageBox::Record &warning = MessageBox::shown().at(1);
        QCOMPARE(warning.title, QStringLiteral("Попередження"));
        QVERIFY2(warning.text.startsWith(
                     QStringLiteral(".tarvo збережено, але custom_index.index не оновлено:\n")),
            qPrintable(warning.text));
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QVERIFY(QFileInfo(x.protocol(QStringLiteral("ac"))).isFile());
    }

    void export_from_the_file_menu()
    {
        ExportFixture x;
        // Queued by hand, since export_with presses the button of the form and this test goes
        // through the menu entry. It has to precede trigger(), which runs the export at once.
        MessageBox::push_answer(QStringLiteral("from_menu"));
        x.f.app->action(QStringLiteral("saveTarvoAction"))->trigger();
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QVERIFY(QFileInfo(x.protocol(QStringLiteral("from_menu"))).isFile());
    }

    // ---------------------------------------------------------------- .py

    void export_py_writes_the_module()
    {
        // The plain module export needs neither a host folder nor a key, so it is tested without
        // both, and no question about them may come.
        ExportFixture x(ExportFixture::Nothing);
        x.f.form->title_entry->setText(QStringLiteral("Цисплатин"));
        x.f.add(QStringLiteral("Цисплатин"), QStringLiteral("мг/кв.м."), QStringLiteral("75"));
        const QString path = x.dir.filePath(QStringLiteral("out/cisplatin.py"));
        // An existing file shows that the export replaces its content: had it been added to, the
        // comparison of the whole file below would fail.
        QVERIFY(write_file(path, "old content that is longer than nothing"));
        MessageBox::push_answer(path);
        x.f.exports()->export_py();
        QCOMPARE(kinds_shown(),
            (QStringList {QStringLiteral("save file"), QStringLiteral("information")}));
        QCOMPARE(MessageBox::shown().at(0).title, QStringLiteral("Зберегти Python-модуль"));
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QCOMPARE(last_box().text, QStringLiteral("Збережено:\n") + path);
        // The text is built after the export from the same unchanged draft, and the bytes must
        // match it exactly, as UTF-8 without a byte-order mark or other additions.
        QCOMPARE(read_file(path), build_module_text(x.f.app->draft()).toUtf8());
    }

    void export_py_cancelled_or_failing()
    {
        ExportFixture x(ExportFixture::Nothing);
        x.f.exports()->export_py(); // no answer: cancelled
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("save file")});

        MessageBox::clear();
        QVERIFY(write_file(x.dir.filePath(QStringLiteral("plain")), "a file, not a folder"));
        // The path leads through a plain file as if it were a folder, so the file cannot be
        // created whatever rights the user running the tests has.
        MessageBox::push_answer(x.dir.filePath(QStringLiteral("plain/module.py")));
        x.f.exports()->export_py();
        QCOMPARE(
            kinds_shown(), (QStringList {QStringLiteral("save file"), QStringLiteral("error")}));
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        QVERIFY2(last_box().text.startsWith(QStringLiteral("Не вдалося зберегти файл:\n")),
            qPrintable(last_box().text));
        QVERIFY(last_box().text.size() > QStringLiteral("Не вдалося зберегти файл:\n").size());
    }

    // ------------------------------------------------- custom index editor

    void editor_needs_host_folder()
    {
        ExportFixture x(ExportFixture::Nothing);
        // Triggered directly and not through with_editor, because no editor is expected, only a
        // warning.
        x.f.app->action(QStringLiteral("customIndexAction"))->trigger();
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("warning")});
        QCOMPARE(last_box().title, QStringLiteral("Увага"));
        QCOMPARE(last_box().text,
            QStringLiteral("Спершу вкажіть шлях до Tarvodesk (Меню → Файл → "
                           "Вказати шлях до Tarvodesk…)."));
    }

    void editor_not_opened_when_index_unusable_data()
    {
        QTest::addColumn<QString>("case_name");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("host root is a file") << QStringLiteral(
            "file root") << QStringLiteral("Не вдалося створити папку custom_lib:\n");
        // In this row the byte 0xE9 would begin a three-byte sequence in UTF-8, but a colon
        // follows it, so the index cannot be decoded. The editor must refuse it rather than open
        // with a damaged title that a save would then write back.
        QTest::newRow("index not UTF-8") << QStringLiteral(
            "latin1") << QStringLiteral("Не вдалося прочитати custom_index.index:\n");
        QTest::newRow("index is a folder") << QStringLiteral(
            "folder") << QStringLiteral("Не вдалося прочитати custom_index.index:\n");
    }
    void editor_not_opened_when_index_unusable()
    {
        QFETCH(QString, case_name);
        QFETCH(QString, prefix);
        ExportFixture x;
        if (case_name == u"file root")
            QVERIFY(write_file(x.host(), "x"));
        else if (case_name == u"latin1")
            QVERIFY(write_file(x.index(), "Caf\xe9:cafe\n"));
        else
            QVERIFY(QDir().mkpath(x.index()));
        x.f.app->action(QStringLiteral("customIndexAction"))->trigger();
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("error")});
        QCOMPARE(last_box().title, QStringLiteral("Помилка"));
        // The text has to be longer than the heading, so that the reason is given too. This is
        // joined to the first check so that either failure prints the whole message.
        QVERIFY2(last_box().text.startsWith(prefix) && last_box().text.size() > prefix.size(),
            qPrintable(last_box().text));
    }

    void editor_opens_on_a_new_empty_index()
    {
        ExportFixture x;
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            // Opening made the folder and an empty index.
            QCOMPARE(read_file(x.index()), QByteArray(""));
            QCOMPARE(e.dialog->windowTitle(), QStringLiteral("Редактор custom_index (custom_lib)"));
            QVERIFY(e.dialog->isModal());
            QCOMPARE(e.dialog->parentWidget(), x.f.app.get());
            QCOMPARE(e.dialog->size(), QSize(650, 420));
            QCOMPARE(e.table()->headerItem()->text(0), QStringLiteral("Назва протоколу"));
            QCOMPARE(e.table()->headerItem()->text(1),
                QStringLiteral("Назва файлу (.tarvo, без розширення)"));
            QCOMPARE(e.table()->columnWidth(0), 320);
            QCOMPARE(e.table()->columnWidth(1), 220);
            QCOMPARE(e.table()->selectionMode(), QAbstractItemView::ExtendedSelection);
            QCOMPARE(e.rows(), QStringList());
            QCOMPARE(e.title_entry()->text(), QString());

            QStringList labels;
            // The captions are found through their buddy, which ties each one to the entry it
            // describes. A caption beside the wrong entry, or one that lost its buddy and with it
            // the keyboard shortcut's target, is thereby noticed.
            for (const QLabel *label : e.dialog->findChildren<QLabel *>())
                if (label->buddy() == e.title_entry() || label->buddy() == e.stub_entry())
                    labels.append(label->text());
            QCOMPARE(labels,
                (QStringList {QStringLiteral("Назва протоколу:"),
                    QStringLiteral("Файл (.tarvo, без .tarvo):")}));

            QList<QPushButton *> buttons = e.dialog->findChildren<QPushButton *>();
            // findChildren returns the buttons in the order in which they became children, which
            // need not be what the user sees. Sorting by x puts them from left to right.
            std::sort(buttons.begin(), buttons.end(),
                [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
            QStringList texts;
            for (const QPushButton *button : buttons)
                texts.append(button->text());
            QCOMPARE(texts,
                (QStringList {QStringLiteral("Зчитати з вибраного"), QStringLiteral("Додати"),
                    QStringLiteral("Замінити"), QStringLiteral("Видалити"),
                    QStringLiteral("Зберегти та закрити")}));
            // Escape does not throw the table away.
            QTest::keyClick(e.dialog, Qt::Key_Escape);
            // A QDialog closes on Escape by default, which would drop unsaved edits without a
            // question, so the editor has to override that.
            QVERIFY(e.dialog->isVisible());

            e.press("saveButton");
            QVERIFY(!e.dialog->isVisible());
        }));
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("information")});
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QCOMPARE(last_box().text, QStringLiteral("custom_index.index збережено."));
        QCOMPARE(read_file(x.index()), QByteArray(""));
    }

    void editor_reads_odd_lines_and_blocks_bad_stubs()
    {
        ExportFixture x;
        // The literal is split after the byte-order mark because "F" is a hexadecimal digit and
        // would be read as part of the escape \xBF. Of the lines, the one without a colon, the one
        // without a title, the one without a file name and the blank one are skipped. A lone
        // carriage return also ends a line, and "T:s:t" is split at its first colon.
        const QByteArray index("\xEF\xBB\xBF"
                               "First:one\n  A : b  \nno colon\r\n:x\ry:\n\nT:s:t");
        make_library(x, index, {});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            // The byte-order mark stays part of the first title.
            QCOMPARE(e.rows(),
                (QStringList {QStringLiteral("\uFEFFFirst|one"), QStringLiteral("A|b"),
                    QStringLiteral("T|s:t")}));
            // The file name "s:t" was accepted on reading but breaks the rule for names, so saving
            // is refused as a whole: the dialog stays open and the index keeps every byte, the
            // skipped lines included.
            e.press("saveButton");
            QVERIFY(e.dialog->isVisible());
            QCOMPARE(last_box().kind, Kind::Warning);
            QCOMPARE(last_box().title, QStringLiteral("Увага"));
            QCOMPARE(last_box().text, STUB_CHARS_WARNING);
            QCOMPARE(read_file(x.index()), index);

            // Repairs what blocked the save, then removes the row whose title carries the
            // byte-order mark. The index written afterwards has tidy lines only: the blanks around
            // "A" and "b" and the skipped lines are gone.
            e.replace(2, QStringLiteral("T"), QStringLiteral("s_t"));
            e.select({0});
            MessageBox::push_answer(true);
            e.press("deleteButton");
            e.press("saveButton");
            QVERIFY(!e.dialog->isVisible());
        }));
        QCOMPARE(last_box().text, QStringLiteral("custom_index.index збережено."));
        QCOMPARE(read_file(x.index()), QByteArray("A:b\nT:s_t\n"));
    }

    void pull_to_form_takes_first_selected_in_table_order()
    {
        ExportFixture x;
        make_library(x, "A:a\nB:b\nC:c\n", {});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            e.press("pullButton"); // nothing selected: nothing happens
            QCOMPARE(e.title_entry()->text(), QString());
            e.table()->clearSelection();
            // Row 2 is selected before row 1 on purpose. The form must get B from row 1, the upper
            // one in the table, and not C, which was selected first.
            e.table()->topLevelItem(2)->setSelected(true);
            e.table()->topLevelItem(1)->setSelected(true);
            e.press("pullButton");
            QCOMPARE(e.title_entry()->text(), QStringLiteral("B"));
            QCOMPARE(e.stub_entry()->text(), QStringLiteral("b"));
        }));
        QCOMPARE(MessageBox::shown().size(), 0);
        QCOMPARE(read_file(x.index()), QByteArray("A:a\nB:b\nC:c\n"));
    }

    void add_and_replace_check_entries_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stub");
        QTest::addColumn<QString>("warning"); // empty: taken
        const QString no_title = QStringLiteral("Вкажіть назву протоколу.");
        const QString no_stub = QStringLiteral("Назва файлу не може бути порожньою.");
        QTest::newRow("no title") << QString() << QStringLiteral("x") << no_title;
        QTest::newRow("blank title") << QStringLiteral("  ") << QStringLiteral("x") << no_title;
        // With both entries empty just one warning comes, the one about the title, which fixes the
        // order of the checks.
        QTest::newRow("title first") << QString() << QString() << no_title;
        QTest::newRow("no stub") << QStringLiteral("T") << QStringLiteral("  ") << no_stub;
        QTest::newRow("blank in stub")
            << QStringLiteral("T") << QStringLiteral("a b") << STUB_CHARS_WARNING;
        QTest::newRow("extension")
            << QStringLiteral("T") << QStringLiteral("x.tarvo") << STUB_CHARS_WARNING;
        QTest::newRow("Cyrillic") << QStringLiteral("T") << QStringLiteral("файл")
                                  << STUB_CHARS_WARNING;
        QTest::newRow("path") << QStringLiteral("T") << QStringLiteral("../x")
                              << STUB_CHARS_WARNING;
        QTest::newRow("taken trimmed")
            << QStringLiteral("  Нова  ") << QStringLiteral(" new_1 ") << QString();
    }
    void add_and_replace_check_entries()
    {
        QFETCH(QString, title);
        QFETCH(QString, stub);
        QFETCH(QString, warning);
        ExportFixture x;
        make_library(x, "A:a\nB:b\n", {});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            e.set_entries(title, stub);
            e.press("addButton");
            const QStringList start {QStringLiteral("A|a"), QStringLiteral("B|b")};
            if (warning.isEmpty()) {
                QCOMPARE(MessageBox::shown().size(), 0);
                // The new row goes to the end of the table, and it holds the trimmed texts
                // although the entries themselves keep their blanks.
                QCOMPARE(e.rows(), start + QStringList {QStringLiteral("Нова|new_1")});
                // The entries keep their text.
                QCOMPARE(e.title_entry()->text(), title);
            } else {
                QCOMPARE(kinds_shown(), QStringList {QStringLiteral("warning")});
                QCOMPARE(last_box().title, QStringLiteral("Увага"));
                QCOMPARE(last_box().text, warning);
                QCOMPARE(e.rows(), start);
            }

            MessageBox::clear();
            // Runs the same entries through "Замінити", which has to refuse and accept exactly
            // what "Додати" did.
            e.replace(1, title, stub);
            if (warning.isEmpty()) {
                QCOMPARE(MessageBox::shown().size(), 0);
                // In the accepted case the table has a third row from the earlier "Додати", so
                // only the first two are compared here.
                QCOMPARE(e.rows().mid(0, 2),
                    (QStringList {QStringLiteral("A|a"), QStringLiteral("Нова|new_1")}));
            } else {
                QCOMPARE(last_box().text, warning);
                QCOMPARE(e.rows(), start);
            }

            // "Замінити" needs a row before anything else.
            MessageBox::clear();
            // The entries still hold this row's texts, in most cases faulty ones. That the warning
            // speaks of the missing row proves that the selection is checked before the entries.
            e.table()->clearSelection();
            e.press("replaceButton");
            QCOMPARE(kinds_shown(), QStringList {QStringLiteral("warning")});
            QCOMPARE(last_box().text, QStringLiteral("Оберіть рядок для заміни."));
        }));
        // Closed from the frame: nothing saved.
        QCOMPARE(read_file(x.index()), QByteArray("A:a\nB:b\n"));
    }

    void delete_asks_and_touches_files_only_on_save()
    {
        ExportFixture x;
        // The line "A:a" stands there twice, so two rows share a.tarvo. Deleting one of them must
        // not take the file away from the other.
        make_library(x, "A:a\nB:b\nC:c\nA:a\n",
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            e.table()->clearSelection();
            e.press("deleteButton"); // nothing selected: no question
            QCOMPARE(MessageBox::shown().size(), 0);

            // Two rows are selected but one question covers both, so a single queued answer is
            // enough for the whole deletion.
            e.select({0, 2});
            MessageBox::push_answer(false);
            e.press("deleteButton");
            QCOMPARE(kinds_shown(), QStringList {QStringLiteral("question")});
            QCOMPARE(last_box().title, QStringLiteral("Підтвердження"));
            QCOMPARE(last_box().text,
                QStringLiteral("Видалити вибраний запис із custom_index?\n"
                               "Відповідний .tarvo-файл також буде видалено."));
            QCOMPARE(e.rows().size(), 4);

            MessageBox::push_answer(true);
            e.press("deleteButton");
            QCOMPARE(e.rows(), (QStringList {QStringLiteral("B|b"), QStringLiteral("A|a")}));
            // The index and three protocol files: the rows are gone from the table, yet nothing
            // has been removed from the folder before "Зберегти та закрити".
            QCOMPARE(folder_entries(x.lib()).size(), 4);
            e.press("saveButton");
        }));
        QCOMPARE(last_box().text, QStringLiteral("custom_index.index збережено."));
        QCOMPARE(read_file(x.index()), QByteArray("B:b\nA:a\n"));
        // a.tarvo stays: the second "A:a" line still names it.
        QCOMPARE(folder_entries(x.lib()),
            (QStringList {QStringLiteral("a.tarvo"), QStringLiteral("b.tarvo"),
                QStringLiteral("custom_index.index")}));
    }

    void closing_without_saving_changes_nothing()
    {
        ExportFixture x;
        make_library(x, "A:a\n", {QStringLiteral("a")});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            // Changes both the title and the file name in the table, so a dialog that saved on
            // closing, or renamed files at once, would be caught by the index or by the folder.
            e.replace(0, QStringLiteral("B"), QStringLiteral("b"));
            e.dialog->close();
        }));
        QCOMPARE(read_file(x.index()), QByteArray("A:a\n"));
        QCOMPARE(folder_entries(x.lib()),
            (QStringList {QStringLiteral("a.tarvo"), QStringLiteral("custom_index.index")}));
    }

    void save_carries_out_the_worked_example()
    {
        ExportFixture x;
        make_library(x, "FOLFOX:folfox\nAC:ac_old\nDocetaxel:doc\nGem:gem\n",
            {QStringLiteral("folfox"), QStringLiteral("ac_old"), QStringLiteral("doc"),
                QStringLiteral("gem")});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            QCOMPARE(e.rows(),
                (QStringList {QStringLiteral("FOLFOX|folfox"), QStringLiteral("AC|ac_old"),
                    QStringLiteral("Docetaxel|doc"), QStringLiteral("Gem|gem")}));
            // Row by row: ac_old.tarvo has to move to ac60.tarvo, row 2 gets a new title while its
            // file name stays, so doc.tarvo is not touched, and gem.tarvo goes with its row.
            // CapeOx names a file that does not exist, which is allowed and brings no warning.
            e.replace(1, QStringLiteral("AC"), QStringLiteral("ac60"));
            e.replace(2, QStringLiteral("Доцетаксел"), QStringLiteral("doc"));
            e.select({3});
            MessageBox::push_answer(true);
            e.press("deleteButton");
            e.set_entries(QStringLiteral("CapeOx"), QStringLiteral("capox"));
            e.press("addButton");
            e.press("saveButton");
        }));
        // The question is the one about deleting Gem; renames and the added row ask nothing and
        // end in the one message of success.
        QCOMPARE(kinds_shown(),
            (QStringList {QStringLiteral("question"), QStringLiteral("information")}));
        QCOMPARE(last_box().title, QStringLiteral("OK"));
        QCOMPARE(last_box().text, QStringLiteral("custom_index.index збережено."));
        QCOMPARE(read_file(x.index()),
            QByteArray("FOLFOX:folfox\nAC:ac60\nДоцетаксел:doc\nCapeOx:capox\n"));
        QCOMPARE(folder_entries(x.lib()),
            (QStringList {QStringLiteral("ac60.tarvo"), QStringLiteral("custom_index.index"),
                QStringLiteral("doc.tarvo"), QStringLiteral("folfox.tarvo")}));
        QCOMPARE(read_file(x.protocol(QStringLiteral("ac60"))), QByteArray("ac_old"));
        QCOMPARE(read_file(x.protocol(QStringLiteral("doc"))), QByteArray("doc"));
    }

    void warnings_of_a_save_come_in_one_box()
    {
        ExportFixture x;
        // x.tarvo and y.tarvo lie in the folder without a row that names them. They stand for
        // protocols that a rename must not overwrite.
        make_library(x, "A:a\nB:b\n",
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("y")});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            e.replace(0, QStringLiteral("A"), QStringLiteral("x"));
            e.replace(1, QStringLiteral("B"), QStringLiteral("y"));
            e.press("saveButton");
            // A refused rename is a warning and not a failure: the rest is saved and the dialog
            // closes, unlike after an error in writing the index.
            QVERIFY(!e.dialog->isVisible());
        }));
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("warning")});
        QCOMPARE(last_box().title, QStringLiteral("Попередження"));
        QCOMPARE(last_box().text,
            QStringLiteral(
                "Збережено з попередженнями:\n\n"
                "Не можу перейменувати a.tarvo → x.tarvo: файл з новою назвою вже існує.\n"
                "Не можу перейменувати b.tarvo → y.tarvo: файл з новою назвою вже існує."));
        // No row names another protocol's file.
        QCOMPARE(read_file(x.index()), QByteArray("A:a\nB:b\n"));
        for (const char *stub : {"a", "b", "x", "y"})
            QCOMPARE(read_file(x.protocol(QLatin1String(stub))), QByteArray(stub));
    }

    void row_edited_in_place_is_renamed_not_deleted()
    {
        ExportFixture x;
        make_library(x, "AC:ac_old\nGem:gem\n", {QStringLiteral("ac_old"), QStringLiteral("gem")});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            // Title and file name change together, so nothing in the new row resembles the old
            // one. The editor has to remember which row it was; comparing old and new lists would
            // see one protocol deleted and another added, and ac_old.tarvo would be lost.
            e.replace(0, QStringLiteral("Доксорубіцин + циклофосфамід"), QStringLiteral("dox_cyc"));
            e.press("saveButton");
        }));
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("information")});
        QCOMPARE(
            read_file(x.index()), QByteArray("Доксорубіцин + циклофосфамід:dox_cyc\nGem:gem\n"));
        QCOMPARE(folder_entries(x.lib()),
            (QStringList {QStringLiteral("custom_index.index"), QStringLiteral("dox_cyc.tarvo"),
                QStringLiteral("gem.tarvo")}));
        QCOMPARE(read_file(x.protocol(QStringLiteral("dox_cyc"))), QByteArray("ac_old"));
    }

    void failed_index_write_keeps_the_dialog_open()
    {
        ExportFixture x;
        make_library(x, "Alpha:a\n", {QStringLiteral("a")});
        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            e.replace(0, QStringLiteral("Alpha"), QStringLiteral("b"));
            // Journal written, a aside, journal again, a placed as b: then
            // the disk is full for the index.
            static std::optional<FileSizeLimit> disk_full;
            // The hook is called with the number of the step in the save. The lambda captures
            // nothing and reaches disk_full because that is static. The limit starts at step 4, so
            // the journal and the moves before it succeed, while the index line "Alpha:b" with its
            // line break needs 8 bytes.
            set_rename_step_hook([](int step) {
                if (step == 4)
                    disk_full.emplace(4);
            });
            e.press("saveButton");
            // The hook is taken away and the limit lifted before any check, so that the second
            // save can write and does not run into the same failure again.
            set_rename_step_hook(nullptr);
            disk_full.reset();
            QVERIFY(e.dialog->isVisible());
            QCOMPARE(last_box().kind, Kind::Error);
            QCOMPARE(last_box().title, QStringLiteral("Помилка"));
            QVERIFY2(last_box().text.startsWith(
                         QStringLiteral("Не вдалося зберегти custom_index.index:\n")),
                qPrintable(last_box().text));
            QCOMPARE(read_file(x.index()), QByteArray("Alpha:a\n"));
            // The rename made stays made; saving again finishes the job.
            QCOMPARE(read_file(x.protocol(QStringLiteral("b"))), QByteArray("a"));
            MessageBox::clear();
            // On the second try a.tarvo no longer exists and b.tarvo is already in place. The save
            // must see this as its own work and not as a missing source or a taken name, and so
            // end without a warning.
            e.press("saveButton");
            QVERIFY(!e.dialog->isVisible());
        }));
        QCOMPARE(kinds_shown(), QStringList {QStringLiteral("information")});
        QCOMPARE(read_file(x.index()), QByteArray("Alpha:b\n"));
        QCOMPARE(folder_entries(x.lib()),
            (QStringList {QStringLiteral("b.tarvo"), QStringLiteral("custom_index.index")}));
    }

    // Joins both halves of the program: the lines and files come from real exports and not from
    // make_library, so it would show if the editor read the index differently from the way the
    // export writes it.
    void exported_protocols_are_listed_renamed_and_deleted()
    {
        ExportFixture x;
        x.f.form->title_entry->setText(QStringLiteral("Паклітаксел + карбоплатин"));
        x.export_with({QStringLiteral("paklitaksel__karboplatyn")});
        x.f.form->title_entry->setText(QStringLiteral("Гемцитабін"));
        x.export_with({QStringLiteral("gem")});
        // The encrypted bytes are kept so that the end of the test can prove that the rename moved
        // the file unchanged. Encrypting the same module again would give other bytes.
        const QByteArray protocol
            = read_file(x.protocol(QStringLiteral("paklitaksel__karboplatyn")));
        MessageBox::clear();

        QVERIFY(with_editor(x, [&](IndexEditor &e) {
            QCOMPARE(e.rows(),
                (QStringList {QStringLiteral("Паклітаксел + карбоплатин|paklitaksel__karboplatyn"),
                    QStringLiteral("Гемцитабін|gem")}));
            e.replace(0, QStringLiteral("TC"), QStringLiteral("tc"));
            e.select({1});
            MessageBox::push_answer(true);
            e.press("deleteButton");
            e.press("saveButton");
        }));
        QCOMPARE(last_box().text, QStringLiteral("custom_index.index збережено."));
        QCOMPARE(read_file(x.index()), QByteArray("TC:tc\n"));
        QCOMPARE(folder_entries(x.lib()),
            (QStringList {QStringLiteral("custom_index.index"), QStringLiteral("tc.tarvo")}));
        QCOMPARE(read_file(x.protocol(QStringLiteral("tc"))), protocol);
    }
};

// Supplies main() with the application object that the widgets need and runs every test slot. The
// moc output is included below because the class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestExportDialogs)
#include "test_export_dialogs.moc"
