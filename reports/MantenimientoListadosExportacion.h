#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the listing and printed-form maintenance windows do without a window:
// the table of what differs between the two families, the names of a global
// export and the records of its index file.

// One family of templates: its table, columns, queries and texts.
struct TDiferenciasPlantillas
{
    bool formulario = false;
    QString tabla;                 // LISTADOS / FORMULARIOS
    QString clave;                 // IDLISTADOS / IDFORMULARIOS
    QString campoTipo;             // TIPOLISTADO / TIPOFORMULARIO
    QString campoBlob;             // LISTADO / FORMULARIO
    QString nombreTipo;            // calculated type name of the type list
    QString nombreTipoExportacion; // its name in the export list
    QString nombreClase;
    QString titulo; // window caption
    QString tituloEditor;
    QString pestana0;
    QString pestana1;
    QString tituloColumnaTipos;
    QString etiquetaTipo; // "Listados del tipo: "
    QString tituloColumnaPlantillas;
    QString botonExportacion;
    QString cabeceraExportacion;
    QString columnaTipoExportacion;
    QString columnaNombreExportacion;
    QString ficheroIndice; // Listados.QRX / Formularios.QRX
    QString sinCarpeta;
    QString preguntaBorrarTitulo;
    QString preguntaBorrar;
    QString sinPlantillaTitulo;
    QString sinPlantillaTexto;
    QString ayudaNombre;
    // The WHERE line of the type list of a tab (0 or 1).
    QString (*condicionTab)(int tab) = nullptr;
    // The type list's name of a type.
    QString (*nombreDeTipo)(int tipo) = nullptr;
};

const TDiferenciasPlantillas& DiferenciasListados();
const TDiferenciasPlantillas& DiferenciasFormularios();

// The names of a template in an export: type name, main data set and menu.
struct TNombresExportacion
{
    QString tipo;
    QString dataSet;
    QString menu;
};
TNombresExportacion NombresExportacionListado(int tipo);
TNombresExportacion NombresExportacionFormulario(int tipo);

// Windows-1252 of a text of at most `maximo` characters (longer text is cut).
// A character the code page cannot hold becomes "?": an index record is only
// a description of the files beside it, and a name the database accepted must
// not stop the export of every template.
QByteArray CodificarWindows1252(const QString& texto, int maximo);
// A short string: length byte, the characters, zero bytes up to 1 + maximo.
QByteArray CadenaCorta(const QString& texto, int maximo);

// One index record of a global export.
struct TRegistroExportacion
{
    QString nombreTipo;
    QString nombre;  // the file's base name, as written
    QString fichero; // nombre + ".QR2"
    QString dataSet;
    QString menu;
    QString observaciones;
    bool seleccion = false;
    qint32 tipo = 0;
};
constexpr int TamanoRegistroExportacion = 464;
// The 464 bytes of a record, little-endian, zero filler.
QByteArray CodificarRegistro(const TRegistroExportacion& registro);

// A template name as a file's base name: "/", "\\" and control characters
// become "-", so the file stays in the chosen folder.
QString NombreBaseExportacion(const QString& nombre);
// The base names of a list of template names, in order: a name that an
// earlier one already took (ignoring case) gets "_2", "_3"...
QStringList NombresBaseUnicos(const QStringList& nombres);

// One row of the export list.
struct TFilaExportacion
{
    int seleccion = 0;
    QString nombreTipo;
    QString nombre;
    QString dataSet;
    QString menu;
    QString observaciones;
    QByteArray plantilla;
    int tipo = 0;
};

// Writes the export into `carpeta`: each selected row's template as its
// ".QR2" file, then the index `ficheroIndice` with one record per row, each
// file through a temporary file renamed at the end. Nothing else is deleted
// or touched. Throws files::WriteError on the first failure; the files
// written before it stay whole.
void EscribirExportacion(const QString& carpeta, const QString& ficheroIndice,
                         const QList<TFilaExportacion>& filas);
