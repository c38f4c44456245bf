/*
 * Turns the global export of a template family into files, and builds the two read-only tables
 * that describe what differs between the listing and printed-form families. The names follow one
 * path: each row's template name is made safe as a file name and made unique, and each selected
 * template is written as its own ".QR2" file. Every row, written or not, then gets a fixed
 * 464-byte record in the index file, and the index is written last. Records are made of short
 * strings: a length byte, then up to N Windows-1252 bytes, then zeros up to 1 + N.
 */
#include "MantenimientoListadosExportacion.h"

#include <QDir>
#include <QSet>
#include <QtEndian>
#include <files/SaveFile.h>

namespace {

// Windows-1252 at 0x80-0x9F; 0 where the code page has no character.
constexpr char16_t kTabla80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Gives the one Windows-1252 byte for a code point. Code points below 0x80, and those from 0xA0 to
// 0xFF, are the same byte in that code page. Any other code point is looked up in kTabla80. If it
// is found at position i, the byte is 0x80 + i.
char ByteWindows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    // The table's zero entries are skipped, so a gap in the code page can never match.
    for (int i = 0; i < 32; ++i) {
        if (kTabla80[i] != 0 && kTabla80[i] == c)
            return static_cast<char>(0x80 + i);
    }
    // A code point the table doesn't hold, such as a C1 control (0x80 to 0x9F) or anything above
    // 0xFF that isn't listed, becomes "?".
    return '?';
}

// The longest base name NombresBaseUnicos builds when it has to add a "_n" suffix.
int LongitudMaximaNombre = 50;

// The type's name in the listing type list: 4000 and 4010 have names of their own, and every other
// type, 0 included, is "Libre".
QString TipoListadoNombre(int tipo)
{
    switch (tipo) {
    case 4000:
        return QStringLiteral("Documentos");
    case 4010:
        return QStringLiteral("Tipo Documentos");
    default:
        return QStringLiteral("Libre");
    }
}

// Only type 50 has a name of its own among printed forms; every other type is "Libre".
QString TipoFormularioNombre(int tipo)
{
    return tipo == 50 ? QStringLiteral("Empresa") : QStringLiteral("Libre");
}

// Fills the listing family's table of differences, which DiferenciasListados builds once.
TDiferenciasPlantillas CrearListados()
{
    TDiferenciasPlantillas d;
    d.tabla = QStringLiteral("LISTADOS");
    d.clave = QStringLiteral("IDLISTADOS");
    d.campoTipo = QStringLiteral("TIPOLISTADO");
    d.campoBlob = QStringLiteral("LISTADO");
    d.nombreTipo = QStringLiteral("NombreTipoListado");
    d.nombreTipoExportacion = QStringLiteral("NombreTipoListado");
    d.nombreClase = QStringLiteral("TFormMantenimientoListados");
    d.titulo = QStringLiteral("Mantenimiento de Listados");
    d.tituloEditor = QStringLiteral("Editor de Listados");
    d.pestana0 = QStringLiteral("Listados libres");
    d.pestana1 = QStringLiteral("Documentos");
    d.tituloColumnaTipos = QStringLiteral("Tipos de Listados");
    d.etiquetaTipo = QStringLiteral("Listados del tipo: ");
    d.tituloColumnaPlantillas = QStringLiteral("Nombre");
    d.botonExportacion = QStringLiteral("Exportación Gobal");
    d.cabeceraExportacion = QStringLiteral("Seleccione los Listados a Exportar");
    d.columnaTipoExportacion = QStringLiteral("Tipo Listado");
    d.columnaNombreExportacion = QStringLiteral("Listado");
    d.ficheroIndice = QStringLiteral("Listados.QRX");
    d.sinCarpeta = QStringLiteral("Debe de seleccionar un directorio para Exportar los Listados");
    d.preguntaBorrarTitulo = QStringLiteral("Eliminar listado");
    d.preguntaBorrar = QStringLiteral("¿Desea eliminar el listado?");
    d.sinPlantillaTitulo = QStringLiteral("No hay un listado definido");
    d.sinPlantillaTexto = QStringLiteral("Debe crear un listado desde la plantilla estándar o "
                                         "bien,\ndesde otra plantilla y guardarlo.");
    // Tab 0 shows only type 0, and tab 1 shows types from 4000 up to 4099, so 4000 and 4010 both
    // fall in tab 1.
    d.condicionTab = [](int tab) {
        return tab == 0 ? QStringLiteral("WHERE  (TipoListado = 0)")
                        : QStringLiteral("WHERE  (TipoListado >= 4000) AND (TipoListado < 4100)");
    };
    d.nombreDeTipo = TipoListadoNombre;
    return d;
}

// Fills the printed-form family's table, which differs from the listing one in `formulario`, the
// names and texts, the name help and the tab conditions.
TDiferenciasPlantillas CrearFormularios()
{
    TDiferenciasPlantillas d;
    d.formulario = true;
    d.tabla = QStringLiteral("FORMULARIOS");
    d.clave = QStringLiteral("IDFORMULARIOS");
    d.campoTipo = QStringLiteral("TIPOFORMULARIO");
    d.campoBlob = QStringLiteral("FORMULARIO");
    d.nombreTipo = QStringLiteral("NombreTipoDocumento");
    d.nombreTipoExportacion = QStringLiteral("NombreTipoFormulario");
    d.nombreClase = QStringLiteral("TFormMantenimientoFormularios");
    d.titulo = QStringLiteral("Mantenimiento de formularios");
    d.tituloEditor = QStringLiteral("Editor de Formularios");
    d.pestana0 = QStringLiteral("Formularios Libres");
    d.pestana1 = QStringLiteral("Tipos de Formularios");
    d.tituloColumnaTipos = QStringLiteral("Tipo de Formulario");
    d.etiquetaTipo = QStringLiteral("Formularios del tipo: ");
    d.tituloColumnaPlantillas = QStringLiteral("Formularios");
    d.botonExportacion = QStringLiteral("Exportación Global");
    d.cabeceraExportacion = QStringLiteral("Seleccione los Formularios a Exportar");
    d.columnaTipoExportacion = QStringLiteral("Tipo Formulario");
    d.columnaNombreExportacion = QStringLiteral("Formulario");
    d.ficheroIndice = QStringLiteral("Formularios.QRX");
    d.sinCarpeta =
        QStringLiteral("Debe de seleccionar un directorio para Exportar los Formularios");
    d.preguntaBorrarTitulo = QStringLiteral("Eliminar formulario");
    d.preguntaBorrar = QStringLiteral("¿Desea eliminar el formulario?");
    d.sinPlantillaTitulo = QStringLiteral("No hay un formulario definido");
    d.sinPlantillaTexto = QStringLiteral("Debe crear un formulario desde la plantilla estándar o "
                                         "bien,\ncopiarlo desde otra plantilla y guardarlo.");
    d.ayudaNombre = QStringLiteral("Este campo no puede ser nulo,\nTeclee un nombre y pulse INTRO");
    // Tab 0 is type 0, and tab 1 is every positive type, so each type above zero shows in the
    // second tab.
    d.condicionTab = [](int tab) {
        return tab == 0 ? QStringLiteral("WHERE (TipoFormulario = 0)")
                        : QStringLiteral("WHERE (TipoFormulario > 0)");
    };
    d.nombreDeTipo = TipoFormularioNombre;
    return d;
}

} // namespace

// A function-local static, built on the first call. The returned reference stays valid for the
// rest of the program, and every window of the family shares it.
const TDiferenciasPlantillas& DiferenciasListados()
{
    static const TDiferenciasPlantillas d = CrearListados();
    return d;
}

const TDiferenciasPlantillas& DiferenciasFormularios()
{
    static const TDiferenciasPlantillas d = CrearFormularios();
    return d;
}

// Names for a listing's index record. Types 4000 and 4010 name their data set and menu path; any
// other type gets "Libre" with an empty data set.
TNombresExportacion NombresExportacionListado(int tipo)
{
    switch (tipo) {
    case 4000:
        return {QStringLiteral("Listado Documentos"), QStringLiteral("qDocumentos"),
                QStringLiteral("Ficheros / Mto. Documentos")};
    case 4010:
        return {QStringLiteral("Listado Tipo Documentos"), QStringLiteral("qTiposDocumentos"),
                QStringLiteral("Ficheros / Tipos Documentos")};
    default:
        return {QStringLiteral("Libre"), QString(), QStringLiteral("Libre")};
    }
}

TNombresExportacion NombresExportacionFormulario(int)
{
    // Only free forms have names of their own; the other types take theirs.
    return {QStringLiteral("Libre"), QString(), QStringLiteral("Libre")};
}

// Each code point from toUcs4 gives exactly one byte, so a character outside the Basic
// Multilingual Plane is a single "?", not two. With maximo 0 the result is empty.
QByteArray CodificarWindows1252(const QString& texto, int maximo)
{
    QByteArray bytes;
    const QList<uint> codigos = texto.toUcs4();
    for (uint c : codigos) {
        // The cut is by output bytes, which here equal characters. For example, a 60-character
        // name with maximo 50 keeps its first 50.
        if (bytes.size() >= maximo)
            break;
        bytes.append(ByteWindows1252(c));
    }
    return bytes;
}

// For example, "Caja" with maximo 50 gives the byte 4, then the four characters, then 46 zero
// bytes: 51 bytes in all.
QByteArray CadenaCorta(const QString& texto, int maximo)
{
    const QByteArray caracteres = CodificarWindows1252(texto, maximo);
    // The field is sized by maximo, not by the text, so every record field has a fixed width
    // whatever the name's length.
    QByteArray campo(1 + maximo, '\0');
    // The length fits in a byte only while maximo stays at most 255; the callers use 50 and 100.
    campo[0] = static_cast<char>(caracteres.size());
    std::copy(caracteres.cbegin(), caracteres.cend(), campo.begin() + 1);
    return campo;
}

// The record size adds up as 51 + 51 + 101 + 51 + 101 + 101 = 456 bytes of short strings, 1
// selection byte, 3 zero bytes and 4 bytes of type, giving 464. This is why the assertion holds.
QByteArray CodificarRegistro(const TRegistroExportacion& r)
{
    QByteArray bytes;
    bytes.reserve(TamanoRegistroExportacion);
    bytes += CadenaCorta(r.nombreTipo, 50);
    bytes += CadenaCorta(r.nombre, 50);
    bytes += CadenaCorta(r.fichero, 100);
    bytes += CadenaCorta(r.dataSet, 50);
    bytes += CadenaCorta(r.menu, 100);
    bytes += CadenaCorta(r.observaciones, 100);
    bytes += static_cast<char>(r.seleccion ? 1 : 0);
    bytes += QByteArray(3, '\0');
    char tipo[4];
    // The type is written least significant byte first, whatever the host's byte order.
    qToLittleEndian<qint32>(r.tipo, tipo);
    bytes.append(tipo, 4);
    Q_ASSERT(bytes.size() == TamanoRegistroExportacion);
    return bytes;
}

// Only "/", "\\" and control characters are changed; every other character, spaces and dots
// included, stays as it is.
QString NombreBaseExportacion(const QString& nombre)
{
    QString base = nombre;
    for (QChar& c : base) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('-');
    }
    return base;
}

// Uniqueness is checked on case-folded names, so names that differ only in case also collide, as
// they would on a case-insensitive file system.
QStringList NombresBaseUnicos(const QStringList& nombres)
{
    QStringList resultado;
    QSet<QString> usados;
    for (const QString& nombre : nombres) {
        const QString base = NombreBaseExportacion(nombre);
        QString candidato = base;
        // The loop tries _2, _3 and so on until a free name turns up. For example, "Ventas",
        // "ventas", "VENTAS" give "Ventas", "ventas_2", "VENTAS_3".
        for (int n = 2; usados.contains(candidato.toCaseFolded()); ++n) {
            const QString sufijo = QStringLiteral("_%1").arg(n);
            // Only a suffixed name is cut: its base is shortened so that base and suffix together
            // take at most LongitudMaximaNombre characters. An unsuffixed name keeps its full
            // length.
            candidato = base.left(qMax(0, LongitudMaximaNombre - int(sufijo.size()))) + sufijo;
        }
        // The chosen name is itself recorded as taken, so a later name equal to an earlier
        // suffixed result also gets a fresh number.
        usados.insert(candidato.toCaseFolded());
        resultado << candidato;
    }
    return resultado;
}

void EscribirExportacion(const QString& carpeta, const QString& ficheroIndice,
                         const QList<TFilaExportacion>& filas)
{
    QStringList nombres;
    for (const TFilaExportacion& f : filas)
        nombres << f.nombre;
    // Base names are made for every row, selected or not, so a row's name in the index doesn't
    // depend on which others were ticked.
    const QStringList bases = NombresBaseUnicos(nombres);
    const QDir dir(carpeta);
    QByteArray indice;
    for (int i = 0; i < filas.size(); ++i) {
        const TFilaExportacion& f = filas.at(i);
        const QString fichero = bases.at(i) + QStringLiteral(".QR2");
        // Only the value 1 counts as selected. The record's flag tells whether the file was
        // written beside the index.
        const bool escrito = f.seleccion == 1;
        if (escrito)
            files::saveFile(dir.filePath(fichero), f.plantilla);
        // Unselected rows still get a record, with their file name, so the index lists the whole
        // family in the list's order.
        TRegistroExportacion r;
        r.nombreTipo = f.nombreTipo;
        r.nombre = bases.at(i);
        r.fichero = fichero;
        r.dataSet = f.dataSet;
        r.menu = f.menu;
        r.observaciones = f.observaciones;
        r.seleccion = escrito;
        r.tipo = f.tipo;
        indice += CodificarRegistro(r);
    }
    // The index goes last, after every template file has been written.
    files::saveFile(dir.filePath(ficheroIndice), indice);
}
