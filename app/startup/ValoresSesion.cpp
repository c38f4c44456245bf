/*
 * Holds the one session value for the process and turns the caller's positional arguments into it.
 * LeerArgumentosSesion takes argument 14 first through LeerModoAutomatico, then the rest,
 * converting integers with LeerEntero, which throws ELegajario. AltaDesatendidaPedida runs the
 * same parsing on a scratch value. OcultarClavesSesion registers a callback that reads the
 * passwords when a report is made, not when it is registered.
 */
#include "ValoresSesion.h"

#include "messages/Excepciones.h"
#include "messages/TratamientoErrores.h"

#include <files/PathRules.h>

namespace {
// The single instance behind Sesion(); ReiniciarSesion assigns over it, so references handed out
// earlier stay valid and see the reset values.
TValoresSesion valoresSesion;
}

TValoresSesion& Sesion()
{
    return valoresSesion;
}

void ReiniciarSesion()
{
    valoresSesion = TValoresSesion{};
}

int LeerEntero(const QString& texto)
{
    bool ok = false;
    // Blanks around the number are dropped first, so " 42 " reads as 42; the error message quotes
    // the untrimmed text.
    const int valor = texto.trimmed().toInt(&ok);
    if (!ok)
        throw ELegajario(QStringLiteral("'%1' no es un valor entero válido").arg(texto));
    return valor;
}

bool LeerBooleano(const QString& texto, bool& valor)
{
    const QString t = texto.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        valor = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        valor = false;
        return true;
    }
    bool ok = false;
    const double numero = t.toDouble(&ok);
    if (!ok)
        return false;
    valor = numero != 0.0;
    return true;
}

void LeerModoAutomatico(const QStringList& argumentos, TValoresSesion& v)
{
    bool automatico = false;
    // Argument 14 sits at index 13; fewer than 14 arguments, or text that is no boolean, means the
    // run is not automatic.
    if (argumentos.size() < 14 || !LeerBooleano(argumentos.at(13), automatico))
        automatico = false;
    v.ModoAutomatico = automatico;
    v.ModoAutomaticoEntrada = automatico;
}

bool AltaDesatendidaPedida(const QStringList& argumentos)
{
    TValoresSesion valores;
    LeerModoAutomatico(argumentos, valores);
    // Argument 10 sits at index 9; a start mode that is no integer means no unattended filing
    // rather than an error, and Sesion() is never touched here.
    if (!valores.ModoAutomatico || argumentos.size() < 10)
        return false;
    bool ok = false;
    valores.ModoInicio = argumentos.at(9).trimmed().toInt(&ok);
    return ok && valores.ModoInicioDeAlta();
}

void OcultarClavesSesion()
{
    EstablecerTextosOcultos([] {
        return QStringList{Sesion().ClaveUsuario, Sesion().ClaveAdministrador};
    });
}

void LeerArgumentosSesion(const QStringList& argumentos, TValoresSesion& v)
{
    LeerModoAutomatico(argumentos, v);

    // Argument n of the caller, from 1; a missing one reads as empty text.
    auto arg = [&](int n) { return n <= argumentos.size() ? argumentos.at(n - 1) : QString(); };
    // An integer that is not there says which one is missing, not just that
    // "" is no integer.
    auto entero = [&](int n) {
        if (n > argumentos.size())
            throw ELegajario(QStringLiteral("Error, faltan parametros de entrada: falta el %1.º, "
                                            "que es un número entero (se esperan %2 y se han "
                                            "recibido %3)")
                                 .arg(n)
                                 .arg(kArgumentosNecesarios)
                                 .arg(argumentos.size()));
        return LeerEntero(arg(n));
    };

    v.IdEmpresaAdministrador = entero(1);
    v.ProgramaOrigen = arg(2);
    v.RutaBaseDatos = arg(3);
    v.RutaBaseDatosPrograma = arg(4);
    v.NombreUsuario = arg(5);
    v.ClaveUsuario = arg(6);
    v.CodigoCuenta = arg(8);
    v.NombreCuenta = arg(9);
    v.ModoInicio = entero(10);
    v.IdDocumentoOrigen = entero(11);
    v.IdDocumentoOrigenInicial = v.IdDocumentoOrigen;
    v.CodigoOrigenDocumento = arg(12);
    v.CodigoOrigenDocumentoInicial = v.CodigoOrigenDocumento;
    v.RutaFicheroOriginal = arg(13);
    v.ClaveAdministrador = arg(15);
    v.IdEmpresaPrograma = entero(16);
    v.NumeroAsientoOrigen = arg(17);
    v.RutaBaseDatosAdministracion = argumentos.size() < 18 ? QString() : arg(18);
    v.RutaBaseDatosCopia = v.RutaBaseDatos;

    if (v.RutaFicheroOriginal == QLatin1String("XX"))
        v.RutaFicheroOriginal.clear();
    else
        v.RutaFicheroOriginal = files::resolveCallerPath(v.RutaFicheroOriginal);
    // "XX" becomes "CL" only for program "O" with a real account; with account "X" or another
    // program it is cleared. The raw value was already copied into CodigoOrigenDocumentoInicial.
    if (v.CodigoOrigenDocumento == QLatin1String("XX")) {
        if (v.CodigoCuenta == QLatin1String("X") || !v.EsProgramaComercial())
            v.CodigoOrigenDocumento.clear();
        else
            v.CodigoOrigenDocumento = QStringLiteral("CL");
    }
    // Cleared only after the origin-code check above, which still needs the "X" marker to see that
    // no account was given.
    if (v.CodigoCuenta == QLatin1String("X")) {
        v.CodigoCuenta.clear();
        v.NombreCuenta.clear();
    }
}
