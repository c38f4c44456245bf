#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Everything the program shows or asks goes through one presenter: the real
// one shows the program's dialogs, the test one records them and answers from
// a script. Each call is modal and returns when the dialog is closed.

// The notice window: caption, text, picture index (0 note, 1 error, 2 warning,
// 3 information, 4 question, 5 software box) and whether Cancel shows.
struct TDatosAviso
{
    QString Titulo;
    QString Texto;
    int Imagen = 0;
    bool ConCancelar = false;
};

// The error window: caption, short text, detail text and kind (not 0: the
// focus starts on Cancel).
struct TDatosAvisoError
{
    QString Titulo;
    QString TextoCorto;
    QString TextoLargo;
    int Tipo = 0;
};

enum class TAlineacion
{
    Izquierda,
    Derecha,
    Centro
};

// The confirmation window.
struct TDatosConfirmacion
{
    QString Titulo;
    QString Texto;
    QString TextoAceptar = QStringLiteral("&Aceptar"); // empty: the button is hidden
    QString TextoCancelar = QStringLiteral("&Cancelar");
    int Icono = 32514; // the system question icon
    bool MostrarTextoExtra = false;
    QString TextoExtra;
    TAlineacion Alineacion = TAlineacion::Centro;
    bool ImagenesOrdenacion = false;
};

// The one-line input window (typed characters masked unless `Visible`).
struct TDatosEntrada
{
    QString Titulo;
    QString Etiqueta;
    QString TextoInicial;
    bool Visible = false;
};

// A file or folder dialog.
struct TDatosDialogoFichero
{
    QString Titulo;
    QString Carpeta; // where it starts
    QString Filtro;  // Qt filter text, e.g. "Excel (*.xls)"
    QString Nombre;  // proposed file name
    bool Guardar = false;
    QString ExtensionPorDefecto; // added to a typed name without one, e.g. "xls"
    QString FiltroSeleccionado;  // the entry of Filtro selected at the start; empty: the first
    // The chosen path ends in the extension of the filter selected when the
    // dialog closed: that filter decides what is written.
    bool ExtensionDelFiltro = false;
};

class TPresentador
{
public:
    virtual ~TPresentador() = default;

    // True when closed with OK.
    virtual bool Aviso(const TDatosAviso& datos) = 0;
    virtual bool AvisoError(const TDatosAvisoError& datos) = 0;
    // True on OK. A presenter that cannot show the window answers false: a
    // failure is never consent.
    virtual bool Confirmacion(const TDatosConfirmacion& datos) = 0;
    // The text typed when closed with OK; nothing otherwise.
    virtual std::optional<QString> Entrada(const TDatosEntrada& datos) = 0;
    // A plain message box (the components' "Error en ..." texts).
    virtual void Mensaje(const QString& texto) = 0;
    // A yes/no question in a plain message box; true is Yes.
    virtual bool PreguntaSiNo(const QString& texto) = 0;
    // The chosen path; nothing when cancelled.
    virtual std::optional<QString> Fichero(const TDatosDialogoFichero& datos) = 0;
    virtual std::optional<QString> Carpeta(const TDatosDialogoFichero& datos) = 0;
    // Several existing files; nothing when cancelled. A presenter without a
    // multiple choice of its own offers one file.
    virtual std::optional<QStringList> Ficheros(const TDatosDialogoFichero& datos)
    {
        if (const std::optional<QString> uno = Fichero(datos))
            return QStringList{*uno};
        return std::nullopt;
    }
    // The default system beep (after the error window); nothing without one.
    virtual void Pitido() {}
};

// The presenter in use. Until one is installed, a presenter that writes to
// standard error and declines every question.
TPresentador& Presentador();
// Installs a presenter (not owned); nullptr goes back to the default. The
// components' questions go through it too.
void EstablecerPresentador(TPresentador* presentador);

// Text for standard error with its control characters, line feeds and tabs
// apart, written as \xHH: what the caller passed reaches the terminal or the
// caller's log as text, never as a terminal command.
QString EscaparControles(const QString& texto);
// Writes one line, escaped so, on standard error.
void EscribirEnConsola(const QString& texto);
