/*
 * Tests the rich-text editor form, together with its colour-name and per-user file-name helpers,
 * against ini files in a fresh temporary folder. Guion stands in for the editor's dialogs and
 * prompts: it records each dialog class it is asked to run and answers with a scripted result, and
 * the checks read its recorded messages afterwards. Each test writes the ini content it needs with
 * Escribir, builds the editor through Editor, triggers one of the editor's click handlers, and
 * then checks the widgets, the document formats or the files written.
 */
#include "RespuestasGuion.h"

#include <files/IniFile.h>
#include <kvBoton.h>
#include <kvColoresTexto.h>
#include <kvRichEditForm.h>

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>
#include <functional>

namespace {

// Drives the dialogs the editor runs instead of blocking on them.
class Guion : public RespuestasGuion
{
public:
    // Logs the dialog's class name before answering, so a test can check which dialog was opened
    // even when no script is set; without alEjecutar the dialog counts as cancelled.
    int EjecutarVentana(QDialog& ventana) override
    {
        ventanas.append(ventana.metaObject()->className());
        if (alEjecutar)
            return alEjecutar(ventana);
        return QDialog::Rejected;
    }
    // All three arguments are ignored; the answer is whatever the test put in texto, and an empty
    // optional when it set nothing.
    std::optional<QString> PedirTexto(const QString&, const QString&, const QString&) override
    {
        return texto;
    }
    // Script for the next dialog; it receives the real dialog, so it can fill its fields before
    // returning an accept or reject code.
    std::function<int(QDialog&)> alEjecutar;
    std::optional<QString> texto;
    QStringList ventanas;
};

// Writes the bytes exactly as given, so the tests control the CRLF line ends and section layout;
// opening WriteOnly replaces any earlier content.
void Escribir(const QString& fichero, const QByteArray& contenido)
{
    QFile f(fichero);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contenido);
}

} // namespace

class TestRichEdit : public QObject
{
    Q_OBJECT

private:
    // Replaced in init before every test; destroying the old QTemporaryDir removes its folder, so
    // no ini file carries over between tests.
    std::unique_ptr<QTemporaryDir> carpeta_;
    QString Fichero(const QString& nombre) const { return carpeta_->filePath(nombre); }

    // A shown editor holding "uno dos tres".
    std::unique_ptr<TwwRichEditForm> Editor(const QString& html = QStringLiteral("uno dos tres"))
    {
        auto editor = std::make_unique<TwwRichEditForm>();
        editor->setContenido(html);
        editor->show();
        return editor;
    }

private Q_SLOTS:
    void init()
    {
        carpeta_ = std::make_unique<QTemporaryDir>();
        // The editor's ini files are expected under this folder: userFileName compares
        // FicheroLetraUsuarioRTF with Fichero(nombre).
        qputenv("LEGAJARIO_HOME", carpeta_->path().toLocal8Bit());
    }

    // The rows fix the byte order: 0x0000FF is clRed and 0xFF0000 is clBlue, so red sits in the
    // low byte. Values without a name become "$" plus eight hex digits, e.g. 7321599 = 0x6FB7FF
    // gives "$006FB7FF".
    void colourText_data()
    {
        QTest::addColumn<quint32>("numero");
        QTest::addColumn<QString>("texto");
        QTest::newRow("black") << quint32(0x000000) << "clBlack";
        QTest::newRow("dark red is maroon") << quint32(0x000080) << "clMaroon";
        QTest::newRow("red in the low byte") << quint32(0x0000FF) << "clRed";
        QTest::newRow("blue in the third") << quint32(0xFF0000) << "clBlue";
        QTest::newRow("white") << quint32(0xFFFFFF) << "clWhite";
        QTest::newRow("unnamed") << quint32(0x00123456) << "$00123456";
        QTest::newRow("orange") << quint32(7321599) << "$006FB7FF";
    }
    // Each row is checked in both directions, so name and number must map back to each other.
    void colourText()
    {
        QFETCH(quint32, numero);
        QFETCH(QString, texto);
        QCOMPARE(TextoDeColor(numero), texto);
        QCOMPARE(ColorDeTexto(texto), std::optional<std::uint32_t>(numero));
    }

    // Besides names and "$" hex, plain decimal is accepted, names ignore case and hex digits may
    // be lower case; an unknown name, an empty string or a "$" with no digits yield no value.
    void colourTextParsing_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<quint32>("numero");
        QTest::newRow("case ignored") << "CLMAROON" << true << quint32(0x80);
        QTest::newRow("decimal") << "255" << true << quint32(0xFF);
        QTest::newRow("lower hex") << "$00ff0000" << true << quint32(0xFF0000);
        QTest::newRow("unknown name") << "clRosa" << false << quint32(0);
        QTest::newRow("empty") << "" << false << quint32(0);
        QTest::newRow("bare dollar") << "$" << false << quint32(0);
    }
    void colourTextParsing()
    {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(quint32, numero);
        const auto leido = ColorDeTexto(texto);
        QCOMPARE(leido.has_value(), valido);
        // The number is compared only for valid rows, since an empty optional has no value to
        // read.
        if (valido)
            QCOMPARE(*leido, numero);
    }

    // An empty user gives the base name and a user name is appended unchanged, blanks included;
    // path separators, ".." and control characters make the lookup refuse, shown by an empty
    // expected name.
    void userFileName_data()
    {
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("nombre"); // empty: refused
        QTest::newRow("none") << ""
                              << "EscritorioO3SQL.ini";
        QTest::newRow("plain") << "ANA"
                               << "EscritorioO3SQLANA.ini";
        QTest::newRow("blank inside") << "ANA M"
                                      << "EscritorioO3SQLANA M.ini";
        QTest::newRow("separator") << "a/b"
                                   << "";
        QTest::newRow("backslash") << "a\\b"
                                   << "";
        QTest::newRow("parent") << ".."
                                << "";
        QTest::newRow("control") << QStringLiteral("a\tb") << "";
    }
    void userFileName()
    {
        QFETCH(QString, usuario);
        QFETCH(QString, nombre);
        const auto fichero = FicheroLetraUsuarioRTF(usuario);
        QCOMPARE(fichero.has_value(), !nombre.isEmpty());
        if (fichero)
            QCOMPARE(*fichero, Fichero(nombre));
    }

    // With no ini file at all the editor falls back to Tahoma 9 in black, not bold, and merely
    // opening it must not create the settings file.
    void defaultsWithoutAnyFile()
    {
        Guion guion;
        auto editor = Editor();
        QCOMPARE(editor->Usuario, QString());
        QVERIFY(editor->ArticuloNuevo);
        QCOMPARE(editor->FontNameDefecto->currentText(), QStringLiteral("Tahoma"));
        QCOMPARE(editor->FontSizeDefecto->currentText(), QStringLiteral("9"));
        QCOMPARE(editor->FontSize->currentText(), QStringLiteral("9"));
        QCOMPARE(editor->ColorPorDefecto, QStringLiteral("clBlack"));
        QCOMPARE(editor->RichEdit->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(editor->RichEdit->font().pointSizeF(), 9.0);
        QVERIFY(!editor->RichEdit->font().bold());
        // The caret at the end of the text.
        QCOMPARE(editor->RichEdit->textCursor().position(),
                 editor->RichEdit->document()->characterCount() - 1);
        QVERIFY(!QFile::exists(Fichero("EscritorioO3SQL.ini")));
    }

    // Only the exact upper-case "SI" marks a new item; "si" behaves like "NO".
    void storedDefaultsApplyToANewItemOnly_data()
    {
        QTest::addColumn<QByteArray>("nuevo");
        QTest::addColumn<bool>("aplicada");
        QTest::newRow("SI") << QByteArray("SI") << true;
        QTest::newRow("NO") << QByteArray("NO") << false;
        QTest::newRow("lower si is not SI") << QByteArray("si") << false;
    }
    // The stored defaults always reach the default controls and fields; they are applied to the
    // editor's font only for a new item. fsItalic=0, so the font is never italic in any row.
    void storedDefaultsApplyToANewItemOnly()
    {
        QFETCH(QByteArray, nuevo);
        QFETCH(bool, aplicada);
        // Usuario=ANA in UsuarioRTF.ini is what makes the editor read EscritorioO3SQLANA.ini.
        Escribir(Fichero("UsuarioRTF.ini"),
                 "[RTF]\r\nUsuario=ANA\r\nArticuloNuevo=" + nuevo + "\r\n");
        Escribir(Fichero("EscritorioO3SQLANA.ini"),
                 "[ConfiguracionRTF]\r\nFont=Courier New\r\nSize=14\r\nColor=clMaroon\r\n"
                 "fsBold=1\r\nfsItalic=0\r\nfsUnderline=1\r\n");
        Guion guion;
        auto editor = Editor();
        QCOMPARE(editor->Usuario, QStringLiteral("ANA"));
        QCOMPARE(editor->FontNameDefecto->currentText(), QStringLiteral("Courier New"));
        QCOMPARE(editor->FontSizeDefecto->currentText(), QStringLiteral("14"));
        QCOMPARE(editor->ColorPorDefecto, QStringLiteral("clMaroon"));
        QCOMPARE(editor->EstiloNegrita, 1);
        QCOMPARE(editor->EstiloCursiva, 0);
        QCOMPARE(editor->EstiloSubrayado, 1);
        const QFont letra = editor->RichEdit->font();
        QCOMPARE(letra.family() == QStringLiteral("Courier New"), aplicada);
        QCOMPARE(letra.pointSizeF() == 14.0, aplicada);
        QCOMPARE(letra.bold(), aplicada);
        QVERIFY(!letra.italic());
        QCOMPARE(letra.underline(), aplicada);
    }

    // ArticuloNuevo=NO keeps the editor font untouched at open, so any formatting checked comes
    // from AplicarClick alone.
    void applyGivesTheSelectionTheDefault()
    {
        Escribir(Fichero("EscritorioO3SQL.ini"),
                 "[ConfiguracionRTF]\r\nFont=Courier New\r\nSize=16\r\nColor=clRed\r\n"
                 "fsBold=1\r\nfsItalic=1\r\nfsUnderline=0\r\n");
        // Without a Usuario key the defaults come from the file without a user suffix.
        Escribir(Fichero("UsuarioRTF.ini"), "[RTF]\r\nArticuloNuevo=NO\r\n");
        Guion guion;
        auto editor = Editor();
        QTextCursor c = editor->RichEdit->textCursor();
        c.setPosition(4);
        // In "uno dos tres", positions 4 to 7 cover "dos"; position 6 below lies inside it and
        // position 2 inside "uno".
        c.setPosition(7, QTextCursor::KeepAnchor); // "dos"
        editor->RichEdit->setTextCursor(c);
        editor->AplicarClick();
        QTextCursor dentro(editor->RichEdit->document());
        dentro.setPosition(6);
        const QTextCharFormat f = dentro.charFormat();
        QCOMPARE(f.font().family(), QStringLiteral("Courier New"));
        QCOMPARE(f.fontPointSize(), 16.0);
        // clRed reads as QColor(255, 0, 0), matching the low-byte-red order of colourText.
        QCOMPARE(f.foreground().color(), QColor(255, 0, 0));
        QCOMPARE(f.fontWeight(), int(QFont::Bold));
        QVERIFY(f.fontItalic());
        QVERIFY(!f.fontUnderline());
        // Outside the selection nothing changed.
        dentro.setPosition(2);
        QVERIFY(dentro.charFormat().fontWeight() != int(QFont::Bold));
    }

    // The selection 1 to 5 lies inside bold text, so the bold button is down, and the stored
    // default is also bold; after applying, the text must still be bold.
    void applyLeavesAStyleWhoseButtonIsDown()
    {
        Escribir(Fichero("EscritorioO3SQL.ini"), "[ConfiguracionRTF]\r\nfsBold=1\r\n");
        Guion guion;
        auto editor = Editor(QStringLiteral("<b>negrita</b> normal"));
        QTextCursor c = editor->RichEdit->textCursor();
        c.setPosition(1);
        c.setPosition(5, QTextCursor::KeepAnchor);
        editor->RichEdit->setTextCursor(c);
        QVERIFY(editor->BotonNegrita->isChecked());
        editor->AplicarClick();
        QTextCursor dentro(editor->RichEdit->document());
        dentro.setPosition(3);
        QCOMPARE(dentro.charFormat().fontWeight(), int(QFont::Bold));
    }

    // Saving takes the font name and size shown in the edit boxes but the colour and styles of the
    // selected character, rewrites only the ConfiguracionRTF section of the user's file, updates
    // the in-memory defaults, and shows no message.
    void storeWritesTheShownFontAndTheSelectionsColour()
    {
        Escribir(Fichero("UsuarioRTF.ini"), "[RTF]\r\nUsuario=LUIS\r\n");
        Escribir(Fichero("EscritorioO3SQLLUIS.ini"),
                 "[Otra]\r\nClave=valor\r\n[ConfiguracionRTF]\r\nFont=Tahoma\r\n");
        Guion guion;
        // Colour #800000 has red 0x80, which in the low-byte-red form is 0x000080, stored as
        // clMaroon.
        auto editor = Editor(QStringLiteral("<span style=\"color:#800000\"><i>rojo</i></span>"));
        editor->RichEdit->moveCursor(QTextCursor::Start);
        // Selects just the first character, the maroon italic "r".
        editor->RichEdit->moveCursor(QTextCursor::Right, QTextCursor::KeepAnchor);
        editor->FontName->setEditText(QStringLiteral("DejaVu Sans"));
        editor->FontSize->setEditText(QStringLiteral("12"));
        editor->GuardarLetraClick();
        const files::IniFile ini(Fichero("EscritorioO3SQLLUIS.ini"));
        const QString s = QStringLiteral("ConfiguracionRTF");
        QCOMPARE(ini.readString(s, "Font"), QStringLiteral("DejaVu Sans"));
        QCOMPARE(ini.readString(s, "Size"), QStringLiteral("12"));
        QCOMPARE(ini.readString(s, "Color"), QStringLiteral("clMaroon"));
        QCOMPARE(ini.readString(s, "fsBold"), QStringLiteral("0"));
        QCOMPARE(ini.readString(s, "fsItalic"), QStringLiteral("1"));
        QCOMPARE(ini.readString(s, "fsUnderline"), QStringLiteral("0"));
        QCOMPARE(ini.readString("Otra", "Clave"), QStringLiteral("valor"));
        QCOMPARE(editor->ColorPorDefecto, QStringLiteral("clMaroon"));
        QCOMPARE(editor->EstiloCursiva, 1);
        QCOMPARE(editor->FontNameDefecto->currentText(), QStringLiteral("DejaVu Sans"));
        QVERIFY(guion.mensajes.isEmpty());
    }

    // A user name that climbs out of the folder makes the file lookup refuse: the defaults stay
    // Tahoma, saving shows one message naming the user, and nothing is written either outside the
    // folder or to the file without a user suffix.
    void storeRefusesAUserNameThatLeavesTheFolder()
    {
        Escribir(Fichero("UsuarioRTF.ini"), "[RTF]\r\nUsuario=../fuera\r\n");
        Guion guion;
        auto editor = Editor();
        QCOMPARE(editor->FontNameDefecto->currentText(), QStringLiteral("Tahoma"));
        editor->GuardarLetraClick();
        QCOMPARE(guion.mensajes.size(), 1);
        QVERIFY(guion.mensajes[0].contains(QStringLiteral("../fuera")));
        QDir padre(carpeta_->path());
        padre.cdUp();
        QVERIFY(!QFile::exists(padre.filePath("fuera.ini")));
        QVERIFY(!QFile::exists(Fichero("EscritorioO3SQL.ini")));
    }

    // The help text is 14 lines joined by CRLF, the first one empty; the regular expression
    // rejects any LF not preceded by CR.
    void helpText()
    {
        Guion guion;
        auto editor = Editor();
        editor->AyudaClick();
        QCOMPARE(guion.mensajes.size(), 1);
        const QStringList lineas = guion.mensajes[0].split(QStringLiteral("\r\n"));
        QCOMPARE(lineas.size(), 14);
        QCOMPARE(lineas[0], QString());
        QCOMPARE(lineas[1], QStringLiteral("  DESCRIPCIÓN del ARTÍCULO "));
        QCOMPARE(lineas[13], QStringLiteral("  * El Estilo RTF (Tipo Letra, Tamaño, Color) se "
                                            "guarda en EscritorioO3SQLUSUARIO.ini"));
        QVERIFY(!guion.mensajes[0].contains(QRegularExpression("[^\r]\n")));
    }

    void paragraphDialogSetsTheIndentsAndTheRuler()
    {
        Guion guion;
        auto editor = Editor();
        guion.alEjecutar = [](QDialog& d) {
            auto& p = static_cast<TFormParrafoRTF&>(d);
            p.EditIzquierda->setValue(36);
            p.EditPrimeraLinea->setValue(18);
            p.EditDerecha->setValue(9);
            return int(QDialog::Accepted);
        };
        editor->ParrafoClick();
        QCOMPARE(guion.ventanas, QStringList{"TFormParrafoRTF"});
        const QTextBlockFormat f = editor->RichEdit->textCursor().blockFormat();
        QCOMPARE(f.leftMargin(), 36.0);
        QCOMPARE(f.textIndent(), 18.0);
        QCOMPARE(editor->Regla->SangriaIzquierda(), 36.0);
        QCOMPARE(editor->Regla->SangriaPrimeraLinea(), 54.0);
        QCOMPARE(editor->Regla->SangriaDerecha(), 9.0);
        // The paragraph button must come back up once the dialog has closed.
        QVERIFY(!editor->BotonParrafo->Down());

        // Cancelled: nothing changes.
        guion.alEjecutar = [](QDialog& d) {
            static_cast<TFormParrafoRTF&>(d).EditIzquierda->setValue(100);
            return int(QDialog::Rejected);
        };
        editor->ParrafoClick();
        QCOMPARE(editor->RichEdit->textCursor().blockFormat().leftMargin(), 36.0);
    }

    // The caret starts at the end, so the first search wraps and finds "abc" at 0; the next match
    // starts after "abc xyz ", at 8.
    void findWrapsAndSaysWhenNothingMatches()
    {
        Guion guion;
        auto editor = Editor(QStringLiteral("abc xyz abc"));
        guion.texto = QStringLiteral("abc");
        editor->BuscarClick(); // the caret is at the end: found from the start
        QCOMPARE(editor->RichEdit->textCursor().selectionStart(), 0);
        editor->BuscarSiguiente();
        QCOMPARE(editor->RichEdit->textCursor().selectionStart(), 8);
        // A failed search shows one message quoting the text and leaves the previous selection at
        // 8.
        guion.texto = QStringLiteral("nada");
        editor->BuscarClick();
        QCOMPARE(guion.mensajes, QStringList{QStringLiteral("No se encuentra \"nada\".")});
        QCOMPARE(editor->RichEdit->textCursor().selectionStart(), 8);
    }

    // OK closes as accepted and keeps the typed text; Cancel closes as rejected.
    void okKeepsTheTextAndCancelCloses()
    {
        Guion guion;
        auto editor = Editor();
        editor->RichEdit->moveCursor(QTextCursor::End);
        editor->RichEdit->insertPlainText(QStringLiteral(" cuatro"));
        editor->BotonAceptar->Click();
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QCOMPARE(editor->TextoPlano(), QStringLiteral("uno dos tres cuatro"));
        auto otro = Editor();
        otro->BotonCancelar->Click();
        QCOMPARE(otro->result(), int(QDialog::Rejected));
    }

    // The default font list must be sorted ignoring case and show 20 rows at a time; the size list
    // has 16 entries, the last being 72.
    void defaultFontListIsSortedAndShowsTwentyRows()
    {
        Guion guion;
        auto editor = Editor();
        QStringList lista;
        for (int i = 0; i < editor->FontNameDefecto->count(); ++i)
            lista << editor->FontNameDefecto->itemText(i);
        QVERIFY(!lista.isEmpty());
        QStringList ordenada = lista;
        ordenada.sort(Qt::CaseInsensitive);
        QCOMPARE(lista, ordenada);
        QCOMPARE(editor->FontNameDefecto->maxVisibleItems(), 20);
        QCOMPARE(editor->FontSizeDefecto->count(), 16);
        QCOMPARE(editor->FontSizeDefecto->itemText(15), QStringLiteral("72"));
    }
};

// QTEST_MAIN supplies main and the application object; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
