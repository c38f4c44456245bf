/*
 * Keeps the item search's catalogue of 28 standard columns and the chooser dialog that picks which
 * of them its grid shows. A row's index is the same everywhere: in ColumnasEstandar, in the
 * chooser's list and in the marks that check it, so `accept` and `marcar` map list rows straight
 * onto columns. A chosen set is split into four lists (not shown, shown, specs, sources).
 * GuardarConjuntoColumnas writes them as one transaction under four consecutive preference codes
 * per search kind, inserting a row or updating the existing one for the user and company read from
 * the ini file.
 */
#include "PrevColsScan.h"

#include "kvPreguntas.h"

#include <QCursor>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <db/Database.h>
#include <db/StatementHelpers.h>
#include <db/Transaction.h>
#include <db/TransactionUnit.h>
#include <db/UsageError.h>
#include <files/IniFile.h>
#include <files/ProgramFolder.h>
#include <screen/ScreenFit.h>

namespace {

// Upper bound on a list's stored text, counted on ValorLista's output, so the CR LF after each
// line counts too.
constexpr qsizetype kLongitudValor = 1024;

// Builds one column from its spec. For example "CODIGOARTICULO@18@Código" splits into
// CODIGOARTICULO, 18 and Código, giving the grid line "CODIGOARTICULO\t18\tCódigo\tF".
ColumnaEstandar Columna(const char* titulo, const char* formato, const char* origen,
                        const char* tituloRejilla = nullptr)
{
    ColumnaEstandar c;
    c.titulo = QString::fromUtf8(titulo);
    c.formato = QString::fromUtf8(formato);
    c.origen = QString::fromUtf8(origen);
    const QStringList partes = c.formato.split(QLatin1Char('@'));
    // `tituloRejilla` overrides the spec's title in the grid line. P.V.P. (Iva) needs it: its spec
    // says "P.V.P (Iva)", but CargarColumnas matches the grid line's third field against `titulo`,
    // so the two must agree.
    const QString tituloLinea = tituloRejilla ? QString::fromUtf8(tituloRejilla) : partes.value(2);
    c.lineaRejilla =
        QStringList{partes.value(0), partes.value(1), tituloLinea, QStringLiteral("F")}.join(
            QLatin1Char('\t'));
    return c;
}

} // namespace

const QList<ColumnaEstandar>& ColumnasEstandar()
{
    // Built once, on the first call; the order is the standard order and the row order of the
    // chooser's list.
    static const QList<ColumnaEstandar> columnas = {
        Columna("Código", "CODIGOARTICULO@18@Código", "CA.CODIGOARTICULO"),
        Columna("Nombre", "NOMBREARTICULO@40@Nombre", "CA.NOMBREARTICULO"),
        Columna("EAN", "CODIGOEAN@18@EAN", "A.CODIGOEAN"),
        Columna("Ref. Proveedor", "REFERENCIAPROVEEDOR@15@Ref. Proveedor", "A.REFERENCIAPROVEEDOR"),
        Columna("P.M.C.", "PRECIOMEDIOCOSTE@10@P.M.C.", "A.PRECIOMEDIOCOSTE"),
        Columna("P.U.C.", "PRECIOULTIMACOMPRA@10@P.U.C.", "A.PRECIOULTIMACOMPRA"),
        Columna("P.V.P.", "IMPORTEVENTA@10@P.V.P.", "ITA.IMPORTEVENTA"),
        Columna("P.V.P. (Iva)", "IMPORTEVENTACONIVA@10@P.V.P (Iva)", "ITA.IMPORTEVENTACONIVA",
                "P.V.P. (Iva)"),
        Columna("% Dto.", "PORCENTAJEDESCUENTO@8@% Dto.", "ITA.PORCENTAJEDESCUENTO"),
        Columna("Stock1", "STOCKACTUAL1@10@Stock1", "AA.STOCKACTUAL1"),
        Columna("Pte. Recibir1", "PENDIENTERECIBIR1@10@Pte. Recibir1", "AA.PENDIENTERECIBIR1"),
        Columna("Pte. Servir1", "PENDIENTESERVIR1@10@Pte. Servir1", "AA.PENDIENTESERVIR1"),
        Columna("Stk. Reservado 1", "STOCKASIGNADO1@9@Stk. Reservado 1", "AA.STOCKASIGNADO1"),
        Columna("Estantería", "ESTANTERIA@15@Estantería", "AA.ESTANTERIA"),
        Columna("Stock2", "STOCKACTUAL2@10@Stock2", "AA.STOCKACTUAL2"),
        Columna("Pte. Recibir2", "PENDIENTERECIBIR2@10@Pte. Recibir2", "AA.PENDIENTERECIBIR2"),
        Columna("Pte. Servir2", "PENDIENTESERVIR2@10@Pte. Servir2", "AA.PENDIENTESERVIR2"),
        Columna("Stk. Reservado 2", "STOCKASIGNADO2@9@Stk. Reservado 2", "AA.STOCKASIGNADO2"),
        Columna("Cód. Familia", "FAMILIA_CODIGO@4@Cód. Familia", "A.FAMILIA_CODIGO"),
        Columna("Familia", "FAMILIA_NOMBRE@25@Familia", "A.FAMILIA_NOMBRE"),
        Columna("Cód. Gama", "CODIGOGAMA@4@Cód. Gama", "GAMA.CODIGO"),
        Columna("Gama", "NOMBREGAMA@25@Gama", "GAMA.NOMBRE"),
        Columna("Cód. Marca", "CODIGOMARCA@4@Cód. Marca", "MARCA.CODIGO"),
        Columna("Marca", "NOMBREMARCA@25@Marca", "MARCA.NOMBRE"),
        Columna("Cód. Fabricante", "CODIGOFABRICANTE@4@Cód. Fabricante", "FABRIC.CODIGO"),
        Columna("Fabricante", "NOMBREFABRICANTE@25@Fabricante", "FABRIC.NOMBRE"),
        Columna("Cód. Prov. Hab.", "PROVEEDORHABITUAL_CODIGO@8@Cód. Prov. Hab.",
                "A.PROVEEDORHABITUAL_CODIGO"),
        Columna("Prov. Habitual", "PROVEEDORHABITUAL_NOMBRE@25@Prov. Habitual",
                "A.PROVEEDORHABITUAL_NOMBRE"),
    };
    return columnas;
}

// Linear search with exact, case-sensitive comparison; the first match wins.
int IndiceColumnaEstandar(const QString& titulo)
{
    const QList<ColumnaEstandar>& columnas = ColumnasEstandar();
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas[i].titulo == titulo)
            return i;
    return -1;
}

// Ventas breaks out to the shared return, so any value outside the three named ones also yields
// "Ventas".
QString NombreTipoScan(TipoScanArticulo tipo)
{
    switch (tipo) {
    case TipoScanArticulo::Compras:
        return QStringLiteral("Compras");
    case TipoScanArticulo::Ficha:
        return QStringLiteral("Ficha");
    case TipoScanArticulo::Ventas:
        break;
    }
    return QStringLiteral("Ventas");
}

ConjuntoColumnas ConjuntoDeTitulos(const QStringList& mostrados)
{
    ConjuntoColumnas c;
    const QList<ColumnaEstandar>& columnas = ColumnasEstandar();
    QList<int> indices;
    for (const QString& titulo : mostrados) {
        const int i = IndiceColumnaEstandar(titulo);
        // Unknown titles and repeats are dropped, so {"Nombre", "Código", "X", "Nombre"} shows
        // Nombre then Código, and the other 26 columns go to noMostrados.
        if (i < 0 || indices.contains(i))
            continue;
        indices.append(i);
        c.mostrados.append(columnas[i].titulo);
        c.formatos.append(columnas[i].formato);
        c.origenes.append(columnas[i].origen);
    }
    // Every standard column not shown is listed, in standard order, whatever order `mostrados`
    // came in.
    for (int i = 0; i < columnas.size(); ++i)
        if (!indices.contains(i))
            c.noMostrados.append(columnas[i].titulo);
    return c;
}

QList<int> CodigosPreferencia(TipoScanArticulo tipo)
{
    // Each kind owns four consecutive codes from its base, e.g. Ventas gives 78, 79, 80, 81. Their
    // order is the order of the four lists in GuardarConjuntoColumnas.
    const int base = tipo == TipoScanArticulo::Compras  ? 74
                     : tipo == TipoScanArticulo::Ventas ? 78
                                                        : 82;
    return {base, base + 1, base + 2, base + 3};
}

// An empty list gives an empty string; {"A", "B"} gives "A\r\nB\r\n", six characters.
QString ValorLista(const QStringList& lista)
{
    QString valor;
    for (const QString& linea : lista)
        valor += linea + QStringLiteral("\r\n");
    return valor;
}

QString FicheroBusquedasScan()
{
    return files::ProgramFolder::filePath(QStringLiteral("O3_BUSQUEDAS_SCAN.ini"));
}

IdsPreferencias LeerIdsPreferencias()
{
    // The file's path comes from files::ProgramFolder::filePath. Each of the three ids is read
    // with 1 as the default passed for it.
    const files::IniFile ini(FicheroBusquedasScan());
    const QString seccion = QStringLiteral("DatosEmpresa");
    IdsPreferencias ids;
    ids.empresa = ini.readInteger(seccion, QStringLiteral("IdEmpresa"), 1);
    ids.grupoEmpresas = ini.readInteger(seccion, QStringLiteral("IdGrupoEmpresa"), 1);
    ids.usuario = ini.readInteger(seccion, QStringLiteral("IdUsuario"), 1);
    return ids;
}

// Rows are keyed by code, user and company. The company group is not part of that key: it is
// written on insert and only rewritten on update when asked.
void GuardarPreferencia(db::Database& base, int codigo, const QStringList& lista,
                        const IdsPreferencias& ids, bool reescribirGrupo)
{
    const QVariantMap clave{{QStringLiteral("PARPREFERENCIAS"), codigo},
                            {QStringLiteral("PARUSUARIO"), ids.usuario},
                            {QStringLiteral("PAREMPRESA"), ids.empresa}};
    // Counts the matching rows to choose between insert and update.
    const QVariant existe = db::value(
        base,
        QStringLiteral("select count(*) from preferenciasusuarios where preferencias = "
                       ":parpreferencias and usuario = :parusuario and empresa = :parempresa"),
        clave);
    QVariantMap valores = clave;
    valores.insert(QStringLiteral("PARVALOR"), ValorLista(lista));
    valores.insert(QStringLiteral("PARGRUPO"), ids.grupoEmpresas);
    if (existe.toLongLong() == 0) {
        // The new row's id comes from the generator `genidpreferenciasusuarios`. An insert always
        // writes the group, even when `reescribirGrupo` is false.
        db::execute(base,
                    QStringLiteral("insert into preferenciasusuarios (idpreferenciasusuarios, "
                                   "preferencias, valor, usuario, empresa, grupoempresas) values "
                                   "(gen_id(genidpreferenciasusuarios, 1), :parpreferencias, "
                                   ":parvalor, :parusuario, :parempresa, :pargrupo)"),
                    valores);
        return;
    }
    // Without the group clause the statement has no :pargrupo, so that parameter is dropped to
    // keep the parameters in line with the statement's placeholders.
    if (!reescribirGrupo)
        valores.remove(QStringLiteral("PARGRUPO"));
    db::execute(base,
                QStringLiteral("update preferenciasusuarios set valor = :parvalor") +
                    (reescribirGrupo ? QStringLiteral(", grupoempresas = :pargrupo") : QString()) +
                    QStringLiteral(" where preferencias = :parpreferencias and usuario = "
                                   ":parusuario and empresa = :parempresa"),
                valores);
}

void GuardarConjuntoColumnas(db::Database& base, const ConjuntoColumnas& conjunto,
                             const QList<TipoScanArticulo>& tipos, const IdsPreferencias& ids,
                             bool reescribirGrupo)
{
    const QStringList listas[] = {conjunto.noMostrados, conjunto.mostrados, conjunto.formatos,
                                  conjunto.origenes};
    // All four lists are checked before any write, so a list that is too long leaves every stored
    // row as it was.
    for (const QStringList& lista : listas)
        if (ValorLista(lista).size() > kLongitudValor)
            throw db::UsageError(
                QStringLiteral("La lista de columnas no cabe en las preferencias (%1 caracteres "
                               "como máximo).")
                    .arg(kLongitudValor),
                QStringLiteral("GuardarPreferencia"));
    // What was pending on the connection is not part of this save: a failure
    // below rolls back only the set.
    db::Transaction& transaccion = base.transaction();
    if (transaccion.isActive())
        transaccion.commitRetaining();
    // Opened only after the pending work is committed, so this unit holds just the writes of the
    // set.
    db::TransactionUnit unidad(base, db::TransactionUnit::Ending::Retaining);
    for (TipoScanArticulo tipo : tipos) {
        const QList<int> codigos = CodigosPreferencia(tipo);
        // Writes list i under code i. Saving all three kinds writes 12 rows.
        for (int i = 0; i < 4; ++i)
            GuardarPreferencia(base, codigos[i], listas[i], ids, reescribirGrupo);
    }
    // Reached only when every write succeeded. A throw above skips it and leaves the unit to end
    // without a commit.
    unidad.commit();
}

// --- the chooser -------------------------------------------------------------

TFormPrevColsScan::TFormPrevColsScan(const QString& tipo, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPrevColsScan"));
    setWindowTitle(QStringLiteral("Columnas a visualizar"));
    // Any text other than "Compras" or "Ficha" becomes Ventas. The menu entry still shows the text
    // as given.
    tipo_ = tipo == QLatin1String("Compras") ? TipoScanArticulo::Compras
            : tipo == QLatin1String("Ficha") ? TipoScanArticulo::Ficha
                                             : TipoScanArticulo::Ventas;
    auto* general = new QVBoxLayout(this);
    auto* titulo = new QLabel(QStringLiteral("Columnas a visualizar"), this);
    titulo->setObjectName(QStringLiteral("Titulo"));
    titulo->setStyleSheet(QStringLiteral(
        "background-color: #808080; color: white; font-weight: bold; padding: 4px;"));
    general->addWidget(titulo);
    auto* centro = new QHBoxLayout;
    lista_ = new QListWidget(this);
    // Rows are added in standard order and start unchecked until CargarColumnas runs.
    for (const ColumnaEstandar& c : ColumnasEstandar()) {
        auto* elemento = new QListWidgetItem(c.titulo, lista_);
        elemento->setFlags(elemento->flags() | Qt::ItemIsUserCheckable);
        elemento->setCheckState(Qt::Unchecked);
    }
    centro->addWidget(lista_, 1);
    auto* botones = new QVBoxLayout;
    auto boton = [&](const QString& texto) {
        auto* b = new QPushButton(texto, this);
        // No button but Aceptar takes Enter, so Enter accepts the dialog whichever button has
        // focus.
        b->setAutoDefault(false);
        botones->addWidget(b);
        return b;
    };
    connect(boton(QStringLiteral("  Seleccionar Todos")), &QPushButton::clicked, this,
            &TFormPrevColsScan::SeleccionarTodos);
    connect(boton(QStringLiteral("  Eliminar Selección  ")), &QPushButton::clicked, this,
            &TFormPrevColsScan::EliminarSeleccion);
    connect(boton(QStringLiteral("Cargar Valores por Defecto")), &QPushButton::clicked, this,
            &TFormPrevColsScan::CargarValoresPorDefecto);
    QPushButton* guardar = boton(QStringLiteral("Guardar en Preferencias Usuario"));
    botones->addStretch(1);
    QPushButton* aceptar = boton(QStringLiteral("Aceptar"));
    QPushButton* cancelar = boton(QStringLiteral("Cancelar"));
    aceptar->setDefault(true);
    centro->addLayout(botones);
    general->addLayout(centro, 1);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);

    menuGuardar_ = new QMenu(QStringLiteral("Guardar En Preferencias de Usuario"), this);
    // Saves the set for all three kinds.
    connect(menuGuardar_->addAction(QStringLiteral("Ficha / Compras / Ventas")),
            &QAction::triggered, this, [this] { GuardarEnPreferencias(true); });
    // Saves only for this chooser's kind.
    connect(menuGuardar_->addAction(tipo), &QAction::triggered, this,
            [this] { GuardarEnPreferencias(false); });
    // The save button only opens the menu at the cursor; the two entries above do the saving.
    connect(guardar, &QPushButton::clicked, this, [this] { menuGuardar_->popup(QCursor::pos()); });
    screen::resizeToFit(*this, {460, 560});
}

void TFormPrevColsScan::marcar(const QList<bool>& marcas)
{
    // `value` gives false past the end of `marcas`, so a shorter list unchecks the remaining rows.
    // An empty list unchecks them all.
    for (int i = 0; i < lista_->count(); ++i)
        lista_->item(i)->setCheckState(marcas.value(i) ? Qt::Checked : Qt::Unchecked);
}

void TFormPrevColsScan::CargarColumnas(const QStringList& lineasRejilla)
{
    QStringList titulos;
    // Field 2 of a tab-separated grid line is its title: "CODIGOARTICULO\t18\tCódigo\tF" gives
    // "Código". A line with fewer fields gives an empty title, which matches no column.
    for (const QString& linea : lineasRejilla)
        titulos.append(linea.section(QLatin1Char('\t'), 2, 2));
    marcasIniciales_.clear();
    // These marks are the state that CargarValoresPorDefecto restores. Until this runs they are
    // empty, and restoring unchecks everything.
    for (const ColumnaEstandar& c : ColumnasEstandar())
        marcasIniciales_.append(titulos.contains(c.titulo));
    marcar(marcasIniciales_);
}

void TFormPrevColsScan::SeleccionarTodos()
{
    marcar(QList<bool>(lista_->count(), true));
}

void TFormPrevColsScan::EliminarSeleccion()
{
    // Clears every mark except Código and Nombre, which stay checked.
    QList<bool> marcas(lista_->count(), false);
    marcas[IndiceColumnaEstandar(QStringLiteral("Código"))] = true;
    marcas[IndiceColumnaEstandar(QStringLiteral("Nombre"))] = true;
    marcar(marcas);
}

void TFormPrevColsScan::CargarValoresPorDefecto()
{
    marcar(marcasIniciales_);
}

QStringList TFormPrevColsScan::TitulosMarcados() const
{
    QStringList titulos;
    for (int i = 0; i < lista_->count(); ++i)
        if (lista_->item(i)->checkState() == Qt::Checked)
            titulos.append(lista_->item(i)->text());
    return titulos;
}

void TFormPrevColsScan::GuardarEnPreferencias(bool todosLosTipos)
{
    // Without a database set with setBase, the menu entries do nothing.
    if (!base_)
        return;
    try {
        const QList<TipoScanArticulo> tipos =
            todosLosTipos
                ? QList<TipoScanArticulo>{TipoScanArticulo::Compras, TipoScanArticulo::Ventas,
                                          TipoScanArticulo::Ficha}
                : QList<TipoScanArticulo>{tipo_};
        // Existing rows keep their company group; only new rows get it.
        GuardarConjuntoColumnas(*base_, ConjuntoDeTitulos(TitulosMarcados()), tipos,
                                LeerIdsPreferencias(), false);
        guardado_ = true;
    } catch (const std::exception& e) {
        // A failure that derives from std::exception is shown to the user and leaves `guardado_`
        // unchanged. The unit inside GuardarConjuntoColumnas has already dropped the partial
        // writes.
        PreguntasComponentes().MostrarMensaje(QStringLiteral("Error en GuardarPreferencia\n") +
                                              TextoExcepcion(e));
    }
}

void TFormPrevColsScan::accept()
{
    nuevasLineas_.clear();
    const QList<ColumnaEstandar>& columnas = ColumnasEstandar();
    // Row i of the list is standard column i, so the lines come out in standard order. After
    // Cancelar the lines of an earlier accept remain.
    for (int i = 0; i < lista_->count(); ++i)
        if (lista_->item(i)->checkState() == Qt::Checked)
            nuevasLineas_.append(columnas[i].lineaRejilla);
    QDialog::accept();
}
