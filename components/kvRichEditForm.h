#pragma once

#include <QDialog>
#include <QString>
#include <QTextBlockFormat>
#include <cstdint>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QTextCharFormat;
class QTextEdit;
class QToolButton;
class TkvBoton;

// The user's default font of the rich-text editor, as its INI file keeps it.
struct TLetraPorDefectoRTF
{
    QString Font = QStringLiteral("Tahoma");
    QString Size = QStringLiteral("9"); // points, as text
    QString Color = QStringLiteral("clBlack");
    int fsBold = 0;
    int fsItalic = 0;
    int fsUnderline = 0;
};

// What the editor reads at show: "UsuarioRTF.ini" (written by the suite's
// other programs) and the user's own file.
struct TConfiguracionRTF
{
    QString Usuario;
    bool ArticuloNuevo = true;
    TLetraPorDefectoRTF Letra;
};

// The user's file in the program folder: "EscritorioO3SQL" + user + ".ini".
// Nothing for a user name that could name a file elsewhere (a separator, "..",
// a control character): such a name is refused, never renamed, so that the
// files other programs wrote under real names are still the ones found.
std::optional<QString> FicheroLetraUsuarioRTF(const QString& usuario);
TConfiguracionRTF LeerConfiguracionRTF();
// Throws files::IniError or ELetraRTF when the file cannot be written.
void GuardarLetraUsuarioRTF(const QString& usuario, const TLetraPorDefectoRTF& letra);
// The help message, its lines joined by CR LF.
QString TextoAyudaRTF();
// The points a size text stands for; the default's 9 when it is no number.
double PuntosDeTamano(const QString& texto);

// The horizontal ruler over the text: centimetre ticks and the current
// paragraph's first-line, left and right indents.
class TReglaRTF : public QWidget
{
    Q_OBJECT

public:
    explicit TReglaRTF(QWidget* parent = nullptr);
    void Actualizar(const QTextBlockFormat& formato, int anchoTexto);
    qreal SangriaIzquierda() const { return izquierda_; }
    qreal SangriaPrimeraLinea() const { return primera_; }
    qreal SangriaDerecha() const { return derecha_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    qreal izquierda_ = 0;
    qreal primera_ = 0;
    qreal derecha_ = 0;
    int anchoTexto_ = 0;
};

// The paragraph dialog: indents in points and the alignment of the selected
// paragraphs.
class TFormParrafoRTF : public QDialog
{
    Q_OBJECT

public:
    explicit TFormParrafoRTF(const QTextBlockFormat& actual, QWidget* parent = nullptr);
    QTextBlockFormat Formato() const;

    QDoubleSpinBox* EditIzquierda = nullptr;
    QDoubleSpinBox* EditDerecha = nullptr;
    QDoubleSpinBox* EditPrimeraLinea = nullptr;
    QComboBox* ComboAlineacion = nullptr;
};

// The rich-text editor dialog of the suite's item descriptions: an editor
// with menus, toolbar, ruler, find and print on Qt's text engine, plus the
// per-user default font (apply and store), Spanish OK and Cancel, the help
// message about the two description columns and the paragraph button.
class TwwRichEditForm : public QDialog
{
    Q_OBJECT

public:
    explicit TwwRichEditForm(QWidget* parent = nullptr);
    ~TwwRichEditForm() override;

    // The edited text as Qt rich text, and its plain form.
    void setContenido(const QString& html);
    QString Contenido() const;
    QString TextoPlano() const;
    // The edited control's setting: list only fonts the default printer
    // offers. On Linux the printer's fonts are the screen's.
    bool PrinterFontsOnly = false;

    // Runs the dialog through the components' presenter; true when "&Aceptar"
    // closed it.
    bool Ejecutar();

    // State the dialog keeps from its show on.
    QString Usuario;
    bool ArticuloNuevo = true;
    QString ColorPorDefecto = QStringLiteral("clBlack");
    int EstiloNegrita = 0;
    int EstiloCursiva = 0;
    int EstiloSubrayado = 0;

    void AplicarClick();
    void GuardarLetraClick();
    void AyudaClick();
    void ParrafoClick();
    void BuscarClick();
    void BuscarSiguiente();
    void ImprimirClick();

    QTextEdit* RichEdit = nullptr;
    QFontComboBox* FontName = nullptr;
    QComboBox* FontSize = nullptr;
    QComboBox* FontNameDefecto = nullptr;
    QComboBox* FontSizeDefecto = nullptr;
    QToolButton* BotonNegrita = nullptr;
    QToolButton* BotonCursiva = nullptr;
    QToolButton* BotonSubrayado = nullptr;
    QToolButton* BotonColor = nullptr;
    TkvBoton* BotonParrafo = nullptr;
    TkvBoton* BotonAplicar = nullptr;
    TkvBoton* BotonGuardarLetra = nullptr;
    TkvBoton* BotonAyuda = nullptr;
    TkvBoton* BotonAceptar = nullptr;
    TkvBoton* BotonCancelar = nullptr;
    TReglaRTF* Regla = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;

private:
    void Construir();
    QWidget* ConstruirBarraFormato();
    void ConstruirMenus(class QMenuBar& menus);
    void FormShow();
    void LlenarListaLetras();
    void FormatoCambiado(const QTextCharFormat& formato);
    void AplicarAlTexto(const QTextCharFormat& formato);
    void ElegirColor();
    void ActualizarRegla();

    bool mostrado_ = false;
    QString buscado_;
};
