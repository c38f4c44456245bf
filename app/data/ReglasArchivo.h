#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <span>

// The filing rules: how a new document's file, archive path and origin code
// are derived, and the code tables they read. Every rule here is a plain
// function of its arguments, so the windows and the tests call them directly.

// ---- file types (DOCUMENTOS.TIPO_FICHERO) --------------------------------------

struct TipoFichero
{
    QChar letra;
    int icono;
    const char* nombre;
    // The upper-case extensions, dot included and separated by blanks, that
    // file a document with this letter; null for a letter only chosen by hand.
    const char* extensiones;
};

// In the order of every combo box; the icon is the position.
inline constexpr TipoFichero TiposFichero[] = {
    {u'P', 0, "Documentos PDF (*.pdf)", ".PDF"},
    {u'W', 1, "Microsoft Word (*.doc,*.docx)", ".RTF"},
    {u'E', 2, "Microsoft Excel (*.xls, *xlsx)", ".XLS"},
    {u'T', 3, "Documentos de texto (*.txt)", nullptr},
    {u'I', 4, "Imagen (*.jpg,*.bmp,*.Tif,*gif, ...)", nullptr},
    {u'M', 5, "Archivo Multimedia (*.avi, ...)", nullptr},
    {u'R', 6, "Formato de texto enriquecido (*.rtf)", nullptr},
    {u'D', 7, "Microsoft PowerPoint (*.ppt,*.pps)", nullptr},
    {u'A', 8, "Microsoft Acces (*.mdb,*.mdw)", nullptr},
    {u'X', 9, "Archivo XML", ".XML"},
    {u'B', 10, "Archivo Comprimido Bz2", ".BZ2"},
    {u'O', 11, "Mail Outlook (*.msg)", ".MSG"},
    {u'H', 12, "Archivo WEB (*.html)", ".HTML .HTM"},
};

// The icon of a file-type value; -1 for anything but exactly one of the letters.
int IconoTipoFichero(const QString& letra);
// The type letter of a file name's extension; empty when it has no letter.
QString LetraTipoFichero(const QString& nombre);

// ---- origin codes (DOCUMENTOS.ORIGEN_DOCUMENTO) ----------------------------------

// Where the commercial program keeps the source row of an origin code.
struct TFuenteComercial;

// What the filing reads from the commercial program for an origin code.
enum class TLecturaOrigen
{
    Ninguna,      // no source row: the source id is stored, nothing is read
    PorDocumento, // the source row by its id
    PorCuenta,    // the customer or supplier by account; the id is not stored
};

// A folder line whose type and container names give the origin code.
struct TCarpetaOrigen
{
    const char* tipo = nullptr;
    const char* contenedora = nullptr;
};

struct TOrigenDocumento
{
    const char* codigo;
    const char* nombre;
    // For title and keywords; empty for a code without labels.
    const char* etiquetaCorta;
    const char* etiquetaLarga;
    TLecturaOrigen lectura;
    // The caller's row the document comes from (for Ninguna, none): read by
    // the filing, and marked as filed when `marcaArchivado`.
    const TFuenteComercial* fuente;
    bool marcaArchivado;
    // The folder lines that file documents with this code.
    TCarpetaOrigen carpetas[4];
};

// Every origin code, in the order of the origin lists.
std::span<const TOrigenDocumento> OrigenesDocumento();
// The row of a code; nullptr for a code that is not in the list.
const TOrigenDocumento* BuscarOrigen(const QString& codigo);
// The name of an origin code; empty for a code that is not in the list.
QString NombreOrigenDocumento(const QString& codigo);
// The name the history grids show for an operation code ("DN" "Alta
// Documento"); any other code as it is.
QString NombreOperacion(const QString& codigo);
QString EtiquetaCortaOrigen(const QString& codigo);
QString EtiquetaLargaOrigen(const QString& codigo);
// ORIGEN_DOCUMENTO by the folder names (exact comparisons); empty when they
// decide nothing.
QString OrigenPorCarpetas(const QString& tipo, const QString& contenedora);

// The source-document statement of the calling program for an origin code;
// empty for a code without a source row.
QStringList SentenciaDocumentoOrigen(bool comercial, const QString& codigo);
// The statement that marks a source document as filed in the caller's
// database; empty when the code's rows get no mark.
QString SentenciaMarcaArchivado(bool comercial, const QString& codigo, qint64 idDocumento);

// ---- the entry sheet's captions ----------------------------------------------------

// A DOCUMENTOS column and the caption the entry sheet gives it.
struct TEtiquetaDocumento
{
    const char* columna;
    const char* etiqueta; // UTF-8
};
std::span<const TEtiquetaDocumento> EtiquetasDocumento();
// The caption of a column; the column's own name for one the sheet does not show.
QString EtiquetaDocumento(const char* columna);

// ---- files and paths -------------------------------------------------------------

// The text after the last separator ("\" of a stored path, or "/").
QString QuitarRuta(const QString& ruta);

// The parts of a new record's file.
struct TFicheroAlta
{
    QString ruta;   // the original path, with ".PDF" appended when needed
    QString nombre; // its file name
    QString letra;  // TIPO_FICHERO
};
TFicheroAlta FicheroAlta(const QString& rutaOriginal);

// A type's shared root as the archive takes it: an absolute path once its
// backslashes are read as separators, without blanks around it. Anything else
// is refused (files::PathError, naming the type).
const QString& ComprobarRaizArchivo(const QString& raiz, const QString& tipo);
// The archive path of a file in a folder line. The root is checked as above;
// folder and file names are checked (files::PathError): none may leave its
// level.
QString RutaArchivo(const QString& raiz, bool comercial, const QString& carpetaEmpresa,
                    const QString& tipo, const QString& contenedora, const QString& subcarpeta,
                    const QString& nombre);
// The archive name with "_n" before the extension of its file name.
QString NombreVersionArchivo(const QString& destino, int n);

// The times of a file the history records.
enum class TFechaFichero
{
    Creacion,
    UltimoAcceso,
    Escritura,
};
// In local time; the zero date-time (30/12/1899) when the file cannot be read.
QDateTime FechaFichero(const QString& ruta, TFechaFichero tipo);
QDateTime FechaCero();

// ---- types and folder lines -------------------------------------------------------

// The next type code: one more than the highest numeric code, padded to four
// digits ("0009" after "01".."08").
QString SiguienteCodigoTipo(const QStringList& codigosExistentes);
// What a stored key shows: one "*" per character, nothing for none.
QString MascaraClave(const QString& clave);
