// The entry sheet's search menu: hidden lookups of customers, suppliers and
// accounting accounts on the caller's database, whose chosen row fills the
// account data of the record.

#include "EntradaDocumentos.h"
#include "data/ModuloDatos.h"
#include "messages/Guardia.h"
#include "startup/ModuloSesion.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <db/DataSet.h>
#include <db/Field.h>
#include <kvDBEditLookupSrc.h>
#include <kvRxMemoryData.h>

namespace {

constexpr TBusquedaCuenta kBusquedas[] = {TBusquedaCuenta::Clientes, TBusquedaCuenta::Proveedores,
                                          TBusquedaCuenta::Cuentas};

} // namespace

void TFormEntradaDocumentos::CrearBusquedas(QWidget* zona)
{
    TkvDBEditLookup** editores[] = {&kvDBEditLookupCliente, &kvDBEditLookupProveedor,
                                    &kvDBEditLookupCodigo};
    for (int i = 0; i < 3; ++i) {
        const TDefinicionBusqueda& d = DefinicionBusqueda(kBusquedas[i]);
        auto* editor = new TkvDBEditLookup(zona);
        editor->setObjectName(d.editor);
        editor->setDataBase(&DatosSesion().BaseDatos_OR3);
        editor->setSQL(d.sql);
        editor->setFormatoCampos(d.formato);
        editor->setAutoScan(false);
        if (d.porGrupoEmpresas)
            editor->setOpcionesBusqueda(TOpcion::Filtrar_por_Grupo_de_Empresas);
        // All three keep the large window over the caller's large tables; the
        // accounts, the largest, search only on F2, F4, F5 or the combo, never
        // again on each key typed in the window.
        editor->setFuncionamiento_Grande(kBusquedas[i] == TBusquedaCuenta::Cuentas);
        // Reached only through the search menu. Unbound: the chosen row goes
        // into the record only while it is being edited or inserted, so the
        // lookup must never put a browsed record into edit itself.
        editor->setVisible(false);
        *editores[i] = editor;
    }
}

void TFormEntradaDocumentos::ConectarBusquedas()
{
    const std::pair<const char*, TBusquedaCuenta> items[] = {
        {"Ovalo3 SQL  -  Buscar Clientes", TBusquedaCuenta::Clientes},
        {"Ovalo3 SQL  -  Buscar Proveedores", TBusquedaCuenta::Proveedores},
        {nullptr, TBusquedaCuenta::Cuentas},
        {"Regla2 SQL  -  Buscar Clientes/Proveedores", TBusquedaCuenta::Cuentas}};
    for (const auto& [texto, busqueda] : items) {
        if (!texto) {
            PopupMenuBusqueda->addSeparator();
            continue;
        }
        QAction* accion = PopupMenuBusqueda->addAction(QString::fromUtf8(texto));
        const TBusquedaCuenta b = busqueda;
        ConectarProtegido(accion, &QAction::triggered, this, [this, b] { Buscar(b); });
    }
    for (TBusquedaCuenta b : kBusquedas)
        ConectarProtegido(EditorBusqueda(b), &TkvDBEditLookup::OnConfirmarCambios, this,
                          [this, b] { CopiarBusqueda(b); });
}

TkvDBEditLookup* TFormEntradaDocumentos::EditorBusqueda(TBusquedaCuenta busqueda) const
{
    switch (busqueda) {
    case TBusquedaCuenta::Clientes:
        return kvDBEditLookupCliente;
    case TBusquedaCuenta::Proveedores:
        return kvDBEditLookupProveedor;
    case TBusquedaCuenta::Cuentas:
        break;
    }
    return kvDBEditLookupCodigo;
}

void TFormEntradaDocumentos::AsignarGrupoEmpresas()
{
    int grupo = 0;
    db::DataSet* empresas = datos_.tEmpresas;
    if (empresas && empresas->isActive() && !empresas->isEmpty())
        if (const db::Field* campo = empresas->findField(QStringLiteral("GRUPOEMPRESAS")))
            grupo = campo->asInteger();
    kvDBEditLookupCliente->setValorGrupoEmpresas(grupo);
    kvDBEditLookupProveedor->setValorGrupoEmpresas(grupo);
}

void TFormEntradaDocumentos::Buscar(TBusquedaCuenta busqueda)
{
    TkvDBEditLookup* editor = EditorBusqueda(busqueda);
    // Each search starts on the whole list, not on the code chosen last time.
    editor->clear();
    QKeyEvent tecla(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    QCoreApplication::sendEvent(editor, &tecla);
}

void TFormEntradaDocumentos::CopiarBusqueda(TBusquedaCuenta busqueda)
{
    const db::DataSetState estado = Documento().state();
    if (estado != db::DataSetState::Edit && estado != db::DataSetState::Insert)
        return;
    const TkvRxMemoryData* fila = EditorBusqueda(busqueda)->DataSetResultado();
    if (!fila || !fila->isActive() || fila->isEmpty())
        return;
    CopiarFilaElegida(*fila, Documento(), DefinicionBusqueda(busqueda).copias);
}
