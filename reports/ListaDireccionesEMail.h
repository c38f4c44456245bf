#pragma once

#include <QList>
#include <QString>

// "ListaDireccionesEMail.ini" of the program folder: what the print dialog
// hands to the preview and to the e-mail program, and the permissions other
// programs of the suite leave there for the preview.

// The export format of an e-mail output and the default of the preview's save
// dialog.
inline constexpr int IndiceFiltroQRDefecto = 3;

// ".QRP", ".htm", ".pdf", ".rtf", ".xls", ".txt", ".gif", ".jpg", ".bmp",
// ".emf", ".wmf" for 0 to 10; ".pdf" for any other index.
QString ExtensionFiltroQR(int indice);

QString RutaListaDireccionesEMail();

struct TDestinatarioCorreo
{
    QString Direccion;
    QString Nombre;
    QString Origen;
};

// Read afresh at every call; a missing file or key allows.
struct TPermisosInforme
{
    bool PuedeImprimir = true;
    bool PuedeGuardar = true;
};
TPermisosInforme LeerPermisosInforme();

// What the preview reads when it opens; defaults when the file is missing.
struct TConfiguracionVista
{
    QString NombreArchivo;
    TPermisosInforme Permisos;
    bool Legajario = false;
    bool AjustarPantalla = false;
    bool MostrarImprimir = true;
    int IndiceFiltro = 1;
};
TConfiguracionVista LeerConfiguracionVista();

// The keys that steer the preview, written by every output of the print
// dialog so that nothing an earlier hand-off or another program left there
// decides what this preview does with a file: a screen or printer output names
// no file, asks no silent export and leaves no attachment.
void PrepararSalidaPantalla();
// The e-mail output: the recipients of earlier hand-offs are removed (their
// three sections only; the permissions and any other key stay), then the file
// to export and attach, the subject and the recipients are written.
void PrepararSalidaCorreo(const QString& fichero, const QString& asunto,
                          const QList<TDestinatarioCorreo>& destinatarios);
// The recipients the e-mail output wrote, in their order.
QList<TDestinatarioCorreo> LeerDestinatariosCorreo();
QString LeerAsuntoCorreo();
// The preview's e-mail button: the exported file to attach (empty: none).
void EscribirRutaAdjunto(const QString& ruta);

// The attachment of an e-mail output: the listing's name with the extension
// of `indice` in a folder of the user's own, created when missing. A name
// that is not one plain file name (a separator, "..", a control character,
// empty) is refused with files::PathError.
QString RutaFicheroCorreo(const QString& nombreListado, int indice = IndiceFiltroQRDefecto);
