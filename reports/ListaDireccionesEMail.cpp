/*
 * Reads and writes one ini file in the program folder that links the print dialog, the preview and
 * the e-mail step. Each function opens the file anew, so nothing is kept between calls. The two
 * hand-off writers turn write-through off and save once at the end. EscribirRutaAdjunto writes its
 * single key directly. RutaFicheroCorreo builds the attachment path in a per-user cache folder.
 */
#include "ListaDireccionesEMail.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <files/IniFile.h>
#include <files/PathRules.h>
#include <files/ProgramFolder.h>

namespace {

// These are the section names. The three recipient sections run in parallel, matched by the number
// at the end of each key.
const QString Configuracion = QStringLiteral("Configuracion");
const QString Direcciones = QStringLiteral("Direcciones");
const QString Nombres = QStringLiteral("Nombres");
const QString Origenes = QStringLiteral("Origenes");

// The keys that decide what the preview does with a file, set to "nothing":
// the e-mail output then names its own file.
void EscribirClavesVista(files::IniFile& ini, const QString& fichero)
{
    // Only the file name differs between the screen and e-mail hand-offs. RutaAdjunto is emptied
    // each time so an earlier attachment is never picked up again.
    ini.writeString(Configuracion, QStringLiteral("NombreArchivo"), fichero);
    ini.writeBool(Configuracion, QStringLiteral("Legajario"), false);
    ini.writeInteger(Configuracion, QStringLiteral("IndiceFiltroQRDefecto"), IndiceFiltroQRDefecto);
    ini.writeString(Configuracion, QStringLiteral("RutaAdjunto"), QString());
}

} // namespace

// With the default index of 3 the attachment ends in .rtf. An index of 11 or -1 falls back to
// .pdf.
QString ExtensionFiltroQR(int indice)
{
    static const char* const extensiones[] = {".QRP", ".htm", ".pdf", ".rtf", ".xls", ".txt",
                                              ".gif", ".jpg", ".bmp", ".emf", ".wmf"};
    if (indice < 0 || indice >= static_cast<int>(std::size(extensiones)))
        return QStringLiteral(".pdf");
    return QLatin1String(extensiones[indice]);
}

QString RutaListaDireccionesEMail()
{
    return files::ProgramFolder::filePath(QStringLiteral("ListaDireccionesEMail.ini"));
}

TPermisosInforme LeerPermisosInforme()
{
    // A missing file or key reads as true, so only an explicit false denies a permission.
    const files::IniFile ini(RutaListaDireccionesEMail());
    TPermisosInforme permisos;
    permisos.PuedeImprimir = ini.readBool(Configuracion, QStringLiteral("PuedeImprimir"), true);
    permisos.PuedeGuardar = ini.readBool(Configuracion, QStringLiteral("PuedeGuardar"), true);
    return permisos;
}

TConfiguracionVista LeerConfiguracionVista()
{
    const files::IniFile ini(RutaListaDireccionesEMail());
    TConfiguracionVista vista;
    vista.NombreArchivo = ini.readString(Configuracion, QStringLiteral("NombreArchivo"));
    vista.Permisos.PuedeImprimir =
        ini.readBool(Configuracion, QStringLiteral("PuedeImprimir"), true);
    vista.Permisos.PuedeGuardar = ini.readBool(Configuracion, QStringLiteral("PuedeGuardar"), true);
    vista.Legajario = ini.readBool(Configuracion, QStringLiteral("Legajario"), false);
    vista.AjustarPantalla = ini.readBool(Configuracion, QStringLiteral("AjustarPantalla"), false);
    vista.MostrarImprimir = ini.readBool(Configuracion, QStringLiteral("MostrarImprimir"), true);
    // Defaults to 1 when the key is absent. Both hand-offs write IndiceFiltroQRDefecto, which is
    // 3, into it.
    vista.IndiceFiltro = ini.readInteger(Configuracion, QStringLiteral("IndiceFiltroQRDefecto"), 1);
    return vista;
}

void PrepararSalidaPantalla()
{
    files::IniFile ini(RutaListaDireccionesEMail());
    // With write-through off the keys collect in memory and reach the file in the single save()
    // call.
    ini.setWriteThrough(false);
    EscribirClavesVista(ini, QString());
    ini.save();
}

void PrepararSalidaCorreo(const QString& fichero, const QString& asunto,
                          const QList<TDestinatarioCorreo>& destinatarios)
{
    files::IniFile ini(RutaListaDireccionesEMail());
    ini.setWriteThrough(false);
    // Erasing the three sections means a shorter list leaves no stale entries behind. For example,
    // three recipients after five leave no DireccionEMail3 or DireccionEMail4.
    for (const QString& seccion : {Direcciones, Nombres, Origenes})
        ini.eraseSection(seccion);
    for (qsizetype i = 0; i < destinatarios.size(); ++i) {
        // Keys are numbered from 0 without gaps, because LeerDestinatariosCorreo stops at the
        // first missing address key.
        const QString n = QString::number(i);
        ini.writeString(Direcciones, QStringLiteral("DireccionEMail") + n,
                        destinatarios[i].Direccion);
        ini.writeString(Nombres, QStringLiteral("Nombre") + n, destinatarios[i].Nombre);
        ini.writeString(Origenes, QStringLiteral("Origen") + n, destinatarios[i].Origen);
    }
    EscribirClavesVista(ini, fichero);
    ini.writeString(Configuracion, QStringLiteral("AsuntoEMail"), asunto);
    ini.save();
}

QList<TDestinatarioCorreo> LeerDestinatariosCorreo()
{
    const files::IniFile ini(RutaListaDireccionesEMail());
    QList<TDestinatarioCorreo> lista;
    // Stops at the first index without an address. A name or origin missing at that index reads as
    // empty.
    for (int i = 0;; ++i) {
        const QString n = QString::number(i);
        const QString clave = QStringLiteral("DireccionEMail") + n;
        if (!ini.valueExists(Direcciones, clave))
            break;
        lista.append({ini.readString(Direcciones, clave),
                      ini.readString(Nombres, QStringLiteral("Nombre") + n),
                      ini.readString(Origenes, QStringLiteral("Origen") + n)});
    }
    return lista;
}

QString LeerAsuntoCorreo()
{
    return files::IniFile(RutaListaDireccionesEMail())
        .readString(Configuracion, QStringLiteral("AsuntoEMail"));
}

void EscribirRutaAdjunto(const QString& ruta)
{
    files::IniFile(RutaListaDireccionesEMail())
        .writeString(Configuracion, QStringLiteral("RutaAdjunto"), ruta);
}

QString RutaFicheroCorreo(const QString& nombreListado, int indice)
{
    const QString nombre = nombreListado + ExtensionFiltroQR(indice);
    // The name is checked before any folder is created, so a refused name leaves nothing on disk.
    files::checkPathPart(nombre, files::PathPart::File);
    // The program folder is shared by every user of an installation: a file
    // named after a listing there could be another user's mail.
    const QString carpeta =
        files::joinPath({QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                         QStringLiteral("legajario"), QStringLiteral("correo")});
    // mkpath also succeeds when the folder already exists. Only a real failure throws
    // files::WriteError.
    if (!QDir().mkpath(carpeta))
        throw files::WriteError(QStringLiteral("No se puede crear la carpeta ") + carpeta);
    // Owner-only permissions are applied again at every call, including to a folder that already
    // existed.
    QFile::setPermissions(carpeta,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return files::joinPath({carpeta, nombre});
}
