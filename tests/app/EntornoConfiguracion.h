#pragma once

// What the filing preferences suites share: the suite's databases, fresh data
// modules per test, a folder structure to point at, the preference row as
// the database holds it and a second attachment playing another user.

#include <ArchivoPrueba.h>
#include <PresentadorPrueba.h>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QPushButton>
#include <data/ModuloDatos.h>
#include <kvDBEditLookupSrc.h>
#include <kvIBDataSet.h>
#include <maintenance/Configuracion.h>
#include <maintenance/ConfiguracionTabla.h>
#include <memory>

namespace prueba {

class EntornoConfiguracion
{
public:
    std::unique_ptr<EntornoArchivo> entorno;
    std::unique_ptr<ModuloArchivo> modulo;
    std::unique_ptr<TPresentadorPrueba> presentador;

    void Iniciar() { entorno = EntornoActualizado(); }
    void Terminar() { entorno.reset(); }

    // A commercial session of company 1 over empty folder tables.
    void Preparar(const QString& programa = QStringLiteral("O"), int idEmpresa = 1)
    {
        ReiniciarSesion();
        Sesion().NombreUsuario = QStringLiteral("ana");
        Sesion().IdEmpresaAdministrador = idEmpresa;
        Sesion().ProgramaOrigen = programa;
        presentador = std::make_unique<TPresentadorPrueba>();
        modulo = std::make_unique<ModuloArchivo>(entorno->modulo, entorno->comercial,
                                                 entorno->administracion);
        for (const char* tabla : {"DOCUMENTOSASOCIADOS", "HISTORICODOCUMENTOS", "DOCUMENTOS",
                                  "PREFERENCIAS", "LINEASTIPODOCUMENTOS", "TIPOSDOCUMENTOS"})
            Ejecutar(base(), QStringLiteral("DELETE FROM ") + QLatin1String(tabla));
    }

    void Limpiar()
    {
        modulo.reset();
        presentador.reset();
    }

    TDatos& datos() { return modulo->datos; }
    db::Database& base() { return modulo->sesion.BaseDatos; }

    void CrearTipo(int id, const QString& nombre, const QString& raiz = QStringLiteral("/archivo"))
    {
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO TIPOSDOCUMENTOS (IDTIPOSDOCUMENTOS, CODIGO, NOMBRE, "
                                "RUTACARPETACOMPARTIDA) VALUES (:ID, :CODIGO, :NOMBRE, :RUTA)"),
                 {id, QStringLiteral("%1").arg(id, 4, 10, QLatin1Char('0')), nombre, raiz});
    }

    void CrearLinea(int id, int tipo, const QString& contenedora,
                    const QString& subcarpeta = QString())
    {
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO LINEASTIPODOCUMENTOS (IDLINEASTIPODOCUMENTOS, "
                                "ID_TIPOSDOCUMENTOS, CARPETACONTENEDORA, SUBCARPETA) VALUES (:ID, "
                                ":TIPO, :CONTENEDORA, :SUBCARPETA)"),
                 {id, tipo, contenedora, subcarpeta.isNull() ? QVariant() : QVariant(subcarpeta)});
    }

    // Every type and container the window proposes, with one line each
    // (ids from 1000 for types, 2000 for lines), subfolders left empty.
    void CrearEstructuraCompleta()
    {
        QHash<QString, int> tipos;
        int linea = 2000;
        for (const TGrupoPreferencia& g : GruposPreferencias()) {
            if (g.tipo.isEmpty())
                continue;
            if (!tipos.contains(g.tipo)) {
                tipos.insert(g.tipo, 1000 + int(tipos.size()));
                CrearTipo(tipos.value(g.tipo), g.tipo);
            }
            CrearLinea(linea++, tipos.value(g.tipo), g.contenedora);
        }
    }

    int Contar(const QString& sql, const QVariantList& valores = {})
    {
        return Valor(base(), sql, valores).toInt();
    }
    int Preferencias() { return Contar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCIAS")); }
    int Lineas() { return Contar(QStringLiteral("SELECT COUNT(*) FROM LINEASTIPODOCUMENTOS")); }

    // A column of the company and program's stored row (the lowest key).
    QVariant Guardado(const QString& columna)
    {
        return Valor(base(),
                     QStringLiteral("SELECT FIRST 1 ") + columna +
                         QStringLiteral(" FROM PREFERENCIAS WHERE ID_EMPRESAADMINISTRADOR = :E "
                                        "AND PROGRAMA_ORIGEN = :P ORDER BY IDPREFERENCIAS"),
                     {Sesion().IdEmpresaAdministrador, Sesion().ProgramaOrigen});
    }

    // A stored row of the session's company and program with these values.
    int CrearFila(int id, const QVariantMap& columnas = {})
    {
        QStringList nombres{QStringLiteral("IDPREFERENCIAS"),
                            QStringLiteral("ID_EMPRESAADMINISTRADOR"),
                            QStringLiteral("PROGRAMA_ORIGEN")};
        QVariantList valores{id, Sesion().IdEmpresaAdministrador, Sesion().ProgramaOrigen};
        for (auto it = columnas.cbegin(); it != columnas.cend(); ++it) {
            nombres << it.key();
            valores << it.value();
        }
        QStringList marcas;
        for (qsizetype i = 0; i < nombres.size(); ++i)
            marcas << QStringLiteral(":V%1").arg(i);
        Ejecutar(base(),
                 QStringLiteral("INSERT INTO PREFERENCIAS (") + nombres.join(QLatin1Char(',')) +
                     QStringLiteral(") VALUES (") + marcas.join(QLatin1Char(',')) +
                     QLatin1Char(')'),
                 valores);
        return id;
    }

    // Another user of the module database.
    std::unique_ptr<db::Database> OtroUsuario() { return Conectar(entorno->modulo); }

    bool FilaEnEdicion() { return datos().tPreferencias->isEditing(); }
};

// Enters the editor, types the text and leaves it with Tab: the editor
// validates the text and confirms the row it finds.
inline void Elegir(TkvDBEditLookup& editor, const QString& texto)
{
    QFocusEvent entrada(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&editor, &entrada);
    editor.setText(texto);
    QFocusEvent salida(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(&editor, &salida);
}

// The editor's list as its search would show it, in its order.
inline QStringList Lista(TkvDBEditLookup& editor)
{
    QVariantMap valores = editor.ParametrosSQL().Valores();
    QStringList textos;
    for (const QVariantList& fila :
         db::rows(*editor.DataBase(), editor.SQL().join(QLatin1Char('\n')), valores))
        textos << fila.at(0).toString();
    return textos;
}

} // namespace prueba
