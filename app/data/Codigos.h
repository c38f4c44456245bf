#pragma once

#include <QChar>
#include <QString>

// Codes stored in the module database and shared by the lists, the entry sheet and the
// history. Names are UTF-8.

// DOCUMENTOS.TIPO_FICHERO, in the order of every combo box; the icon is the position.
struct TipoFichero
{
    QChar letra;
    int icono;
    const char* nombre;
};

inline constexpr TipoFichero TiposFichero[] = {
    {u'P', 0, "Documentos PDF (*.pdf)"},
    {u'W', 1, "Microsoft Word (*.doc,*.docx)"},
    {u'E', 2, "Microsoft Excel (*.xls, *xlsx)"},
    {u'T', 3, "Documentos de texto (*.txt)"},
    {u'I', 4, "Imagen (*.jpg,*.bmp,*.Tif,*gif, ...)"},
    {u'M', 5, "Archivo Multimedia (*.avi, ...)"},
    {u'R', 6, "Formato de texto enriquecido (*.rtf)"},
    {u'D', 7, "Microsoft PowerPoint (*.ppt,*.pps)"},
    {u'A', 8, "Microsoft Acces (*.mdb,*.mdw)"},
    {u'X', 9, "Archivo XML"},
    {u'B', 10, "Archivo Comprimido Bz2"},
    {u'O', 11, "Mail Outlook (*.msg)"},
    {u'H', 12, "Archivo WEB (*.html)"},
};

// The icon of a file-type value; -1 for anything but exactly one of the letters above.
int IconoTipoFichero(const QString& letra);

// Association column of the document lists.
inline constexpr int IconoSinAsociadosEntrantes = 13;
inline constexpr int IconoAsociadosEntrantes = 14;
inline constexpr int IconoAsociadosEntrantesYSalientes = 15;

// DOCUMENTOS.ORIGEN_DOCUMENTO and the origin code of the command line, in list order.
struct OrigenDocumento
{
    const char* codigo;
    const char* nombre;
};

inline constexpr OrigenDocumento OrigenesDocumento[] = {
    {"PR", "Presupuestos"},
    {"PV", "Pedidos de Venta"},
    {"PC", "Pedidos de Compra"},
    {"AV", "Albaranes de Venta"},
    {"AC", "Albaranes de Compra"},
    {"FV", "Facturas de Venta"},
    {"FC", "Facturas de Compra"},
    {"RC", "Cobros"},
    {"RP", "Pagos"},
    {"RE", "Remesas"},
    {"LV", "Listados Varios"},
    {"NO", "Nóminas"},
    {"MH", "Modelos Hacienda"},
    {"IA", "Informes Anuales"},
    {"XX", "Otros"},
    {"FX", "E-Facturas de Venta"},
    {"FY", "E-Facturas de Compra"},
    {"CL", "Ficha de Clientes"},
    {"PO", "Ficha de Proveedores"},
    {"MA", "Mandatos de Cobro"},
    {"ST", "SAT"},
    {"EX", "Expedientes"},
    {"AP", "Apuntes"},
    {"OT", "Otros Conta"},
};

// The name of an origin code; empty for a code that is not in the list.
QString NombreOrigenDocumento(const QString& codigo);

// HISTORICODOCUMENTOS.TIPOOPERACION.
inline constexpr QLatin1StringView OperacionDocumentoNuevo{"DN"};
inline constexpr QLatin1StringView OperacionFichaModificada{"FM"};
inline constexpr QLatin1StringView OperacionFichaConsultada{"FC"};
inline constexpr QLatin1StringView OperacionFicheroModificado{"DM"};
inline constexpr QLatin1StringView OperacionFicheroConsultado{"DC"};
inline constexpr QLatin1StringView OperacionDocumentoAsociado{"DA"};

// DOCUMENTOS.PROGRAMAORIGEN and PREFERENCIAS.PROGRAMA_ORIGEN.
inline constexpr QLatin1StringView CodigoProgramaComercial{"O"};
inline constexpr QLatin1StringView CodigoProgramaContable{"R"};
