/*
 * Looks up a typed code in a database, with a button beside the text. ValidarTexto runs a
 * validation statement in interna_ and, when a row matches, CopiarFilaResultado copies that row
 * into a new one-row memory dataset resultado_, shows its first field as the text and sets
 * filaEscogida_ to mark the text as a found row. The button and the F2, F4 and F5 keys open a
 * search window, and the row chosen there goes through the same copy. Confirmar writes a picked
 * row into the bound field, or refuses the text with a message. It runs on leaving the editor, on
 * a post through commitPending, and after a choice in the window. When autoScan_ is set, releasing
 * a key completes the typed prefix from the first matching row.
 */
#include "kvDBEditLookupSrc.h"

#include "kvControles.h"
#include "kvNumeros.h"
#include "kvPreguntas.h"
#include "kvScan.h"
#include "kvScanArticulo.h"
#include "kvTextoBuscable.h"
#include <db/Latin1.h>

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <core/Error.h>
#include <db/DataSet.h>
#include <db/Database.h>
#include <db/Field.h>
#include <db/Query.h>
#include <db/SqlScanner.h>
#include <exception>
#include <files/IniFile.h>
#include <screen/ScreenFit.h>

namespace {

// The cap on the length of copied strings and on the size of copied fields.
constexpr int kLongitudMaxima = 8190;

// The dots glyph: blue while the editor is enabled, black while it is not.
QIcon IconoBoton(bool encendido)
{
    // A 12 by 4 image with three 2-pixel-square dots at x 1, 5 and 9, matching the button's icon
    // size.
    QPixmap imagen(12, 4);
    imagen.fill(Qt::white);
    QPainter pintor(&imagen);
    const QColor color = encendido ? QColor(0, 0, 255) : QColor(0, 0, 0);
    for (int x : {1, 5, 9})
        pintor.fillRect(x, 1, 2, 2, color);
    return QIcon(imagen);
}

QVariant Recortado(const QVariant& valor)
{
    // Only strings longer than the cap are cut; a 9000-character text keeps its first 8190
    // characters.
    if (valor.typeId() == QMetaType::QString && valor.toString().size() > kLongitudMaxima)
        return valor.toString().left(kLongitudMaxima);
    return valor;
}

// What the user sees of the list: the title of its first column; the table
// when the editor gives no columns.
QString NombreLista(const QStringList& formato, const QStringList& sql)
{
    const QString titulo =
        formato.isEmpty() ? QString() : LeerColumnaFormato(formato.first()).titulo.trimmed();
    // With a first column titled "Artículo" the list is named "Artículo"; with no columns, or a
    // blank title, it is named after the statement's table.
    return titulo.isEmpty() ? DescomponerSentencia(sql).tabla : titulo;
}

} // namespace

TkvDBEditLookup::TkvDBEditLookup(QWidget* parent)
    : QLineEdit(parent), resultado_(std::make_unique<TkvRxMemoryData>()),
      interna_(std::make_unique<db::Query>()), boton_(new QToolButton(this))
{
    setOlvidaEtiquetas(true);
    setEscribeAlSalir(false);
    resize(135, sizeHint().height());
    resultado_->setObjectName(QStringLiteral("DataSetResultado"));
    enlace_.updateData = [this](db::Field& campo) {
        // An empty text leaves the field as it was.
        if (!text().isEmpty())
            campo.setText(text());
    };
    boton_->setCursor(Qt::ArrowCursor);
    boton_->setFocusPolicy(Qt::NoFocus);
    boton_->setIconSize(QSize(12, 4));
    ponerIcono();
    connect(boton_, &QToolButton::clicked, this, &TkvDBEditLookup::alPulsarBoton);
    // A text the user changes after a pick is no longer the picked row's:
    // leaving validates it again. The editor's own setText does not count.
    connect(this, &QLineEdit::textEdited, this, [this] { filaEscogida_ = false; });
    // A post while a typed code is unread reads it first; a refused one
    // stops the post, and the poster tells why.
    enlace_.commitPending = [this] {
        // Nothing is pending unless the editor has the focus, holds a modified non-empty text and
        // no row has been picked for it.
        if (!TextoPendiente())
            return;
        const QString rechazo = Confirmar();
        if (!rechazo.isEmpty()) {
            // The field's value is shown again before the post is stopped, so the refused code
            // does not stay on screen.
            Cargar();
            throw core::Error(rechazo);
        }
    };
    colocarBoton();
}

TkvDBEditLookup::~TkvDBEditLookup()
{
    EjecutarPaso(QStringLiteral("Destroy"), [this] {
        interna_->close();
        resultado_->close();
    });
}

void TkvDBEditLookup::setSQL(const QStringList& sql)
{
    // Lists are compared by their joined text, so a list whose lines join to the same statement
    // does not replace the current one.
    if (sql.join(QLatin1Char('\n')) != sql_.join(QLatin1Char('\n')))
        sql_ = sql;
}

void TkvDBEditLookup::setFormatoCampos(const QStringList& lineas)
{
    if (lineas != formato_)
        formato_ = lineas;
}

void TkvDBEditLookup::setOrigenFormatoCampos(const QStringList& lineas)
{
    if (lineas != origenFormato_)
        origenFormato_ = lineas;
}

TkvParametrosSQL::Parametro& TkvDBEditLookup::ParamByName(const QString& nombre)
{
    return parametros_.ParamByName(nombre);
}

bool TkvDBEditLookup::Conectada() const
{
    // Most lookups act only when this holds: an open database and a statement that is not blank.
    return base_ && base_->isOpen() && !sql_.join(QString()).trimmed().isEmpty();
}

void TkvDBEditLookup::MostrarCampo()
{
    db::Field* campo = enlace_.field();
    QString texto;
    if (campo && enlace_.isActive())
        texto = ConFoco() && enlace_.canModify() ? TextoEdicion(*campo) : campo->displayText();
    if (texto != QLineEdit::text())
        setText(texto);
}

// --- validation ---------------------------------------------------------------

bool TkvDBEditLookup::ValidarTexto(const QString& texto, bool parcial)
{
    // Cleared first, so that any failure or missed match leaves no picked row.
    filaEscogida_ = false;
    // With no open database every text passes unchecked: true is returned, but no row is picked.
    if (!base_ || !base_->isOpen())
        return true;
    // A text the database cannot hold finds nothing and fails the statement:
    // the clerk is told which character, in the field as the window names it.
    if (const QString caracter = db::nonLatin1Character(texto); !caracter.isEmpty()) {
        const db::Field* campo = enlace_.field();
        // The field's label comes first, then the caption, and then the accessible name.
        const QString etiqueta = campo && !campo->displayLabel().isEmpty() ? campo->displayLabel()
                                 : !caption_.isEmpty()                     ? caption_
                                                                           : accessibleName();
        PreguntasComponentes().MostrarMensaje(TextoCaracterNoBuscable(etiqueta, caracter));
        return false;
    }
    try {
        interna_->close();
        interna_->setObjectName(QStringLiteral("Q_") + objectName());
        interna_->setDatabase(base_);
        const SentenciaBusqueda s =
            SentenciaValidacion(sql_, texto, OpcionesValidacion{opciones_, valorGrupo_});
        interna_->setSql(s.sql);
        QVariantMap valores = parametros_.Valores();
        // The statement's own values replace the editor's parameters that have the same name.
        for (auto it = s.parametros.cbegin(); it != s.parametros.cend(); ++it)
            valores.insert(it.key(), it.value());
        const QStringList nombres = db::sqlParameterNames(s.sql.join(QLatin1Char('\n')));
        // A key is compared upper-cased with the names the statement uses, and one the statement
        // does not use is never set.
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            if (nombres.contains(it.key().toUpper()))
                interna_->setParam(it.key(), it.value());
        interna_->open();
        // Searches the first column, case-insensitive; a partial search, used by autocompletion,
        // also matches a row that only starts with the text.
        if (interna_->fieldCount() > 0 &&
            interna_->locate(interna_->field(0).fieldName(), QVariantList{texto},
                             db::LocateCaseInsensitive | (parcial ? db::LocatePartialKey : 0)))
            CopiarFilaResultado(*interna_, false);
        interna_->close();
        // True means the statement ran, not that a row was found; the caller checks filaEscogida_
        // for that.
        return true;
    } catch (const std::exception& e) {
        interna_->close();
        PreguntasComponentes().MostrarMensaje(
            QStringLiteral("Error al Cargar el DataSet Resultado \"Sin Ventana\":\n") +
            objectName() + QLatin1Char('\n') + TextoExcepcion(e));
        return false;
    }
}

void TkvDBEditLookup::CopiarFilaResultado(db::DataSet& origen, bool deVentana)
{
    try {
        // The new dataset is built whole before it replaces resultado_, so a failure halfway
        // leaves the previous result in place.
        auto nuevo = std::make_unique<TkvRxMemoryData>();
        nuevo->setObjectName(QStringLiteral("DataSetResultado"));
        QList<db::Field*> campos;
        for (db::Field* f : origen.fieldList()) {
            // Only data fields are copied and given a column.
            if (f->kind() != db::FieldKind::Data)
                continue;
            campos.append(f);
            nuevo->addField(f->fieldName(), f->dataType(), qMin(f->size(), kLongitudMaxima));
        }
        // A failed open is shown and the copy goes on; any later failure lands in the outer catch.
        try {
            nuevo->open();
        } catch (const std::exception& e) {
            PreguntasComponentes().MostrarMensaje(TextoExcepcion(e));
        }
        // The window's query stands on the row chosen there; only a copy from
        // it follows the remembered choice, so an exact typed code is never
        // replaced by an older one.
        if (deVentana && filaElegida_ && !campos.isEmpty() &&
            campos[0]->asString() != *filaElegida_)
            origen.locate(campos[0]->fieldName(), QVariantList{*filaElegida_});
        nuevo->append();
        for (db::Field* f : campos)
            nuevo->fieldByName(f->fieldName()).setValue(Recortado(f->value()));
        nuevo->post();
        resultado_ = std::move(nuevo);
        filaEscogida_ = true;
        const QString primero =
            resultado_->fieldCount() > 0 ? resultado_->field(0).asString() : QString();
        // A bound editor shows the code only when its dataset enters edit mode; an unbound one
        // always shows it.
        if (Enlazada()) {
            if (PonerEnEdicion())
                setText(primero);
        } else {
            setText(primero);
        }
        // A row chosen in the window is confirmed at once; a typed code is confirmed by whoever
        // called ValidarTexto.
        if (deVentana)
            ConfirmarCambios();
    } catch (const std::exception&) {
        filaEscogida_ = false;
    }
}

QString TkvDBEditLookup::TextoRechazo() const
{
    // For the text "X12" and a list named "Artículo", this reads: No existe "X12" en Artículo.
    return QStringLiteral("No existe \"") + text() + QStringLiteral("\" en ") +
           NombreLista(formato_, sql_) + QStringLiteral(".");
}

bool TkvDBEditLookup::TextoPendiente() const
{
    return ConFoco() && !filaEscogida_ && !text().isEmpty() && isModified();
}

void TkvDBEditLookup::ConfirmarCambios()
{
    const QString rechazo = Confirmar();
    if (rechazo.isEmpty())
        return;
    PreguntasComponentes().MostrarMensaje(rechazo);
    // After the message, the editor shows again what the field holds.
    Cargar();
}

bool TkvDBEditLookup::ConfirmarPendiente()
{
    if (!TextoPendiente())
        return true;
    ConfirmarCambios();
    // Passes when a row was picked, or when an unbound or unconnected editor has nothing to refuse
    // against.
    return filaEscogida_ || !Enlazada() || !Conectada();
}

QString TkvDBEditLookup::Confirmar()
{
    QString rechazo;
    try {
        // True when a row is already picked or the statement ran, including when there is no open
        // database; false only after a refused character or a failed statement.
        const bool consultada = filaEscogida_ || ValidarTexto(text());
        if (Enlazada()) {
            db::Field* campo = enlace_.field();
            db::DataSet* datos = DataSource() ? DataSource()->dataSet() : nullptr;
            if (!filaEscogida_) {
                // A code that finds no row is no value for the field. After a
                // failed statement its error is all that is told, and the
                // editor shows what the field still holds.
                if (!consultada)
                    Cargar();
                else if (!text().isEmpty() && Conectada())
                    rechazo = TextoRechazo();
            } else if (campo && datos && !campo->isReadOnly()) {
                const auto estado = datos->state();
                // The field is written only in an editing state; the signal fires for a picked row
                // in any state.
                if (estado == db::DataSetState::Edit || estado == db::DataSetState::Insert ||
                    estado == db::DataSetState::SetKey) {
                    enlace_.setModified();
                    cargando_ = true;
                    enlace_.updateRecord();
                    cargando_ = false;
                }
                Q_EMIT OnConfirmarCambios();
            }
        } else if (filaEscogida_) {
            Q_EMIT OnConfirmarCambios();
        }
    } catch (const std::exception& e) {
        // Reset here as well, so a failing updateRecord never leaves it set.
        cargando_ = false;
        if (!PreguntasComponentes().EsAbortoSilencioso(e))
            PreguntasComponentes().MostrarMensaje(QStringLiteral("Error en ConfirmarCambios\n") +
                                                  TextoExcepcion(e));
    }
    // Both datasets are closed whatever the outcome, so resultado_ holds a row only between a copy
    // and its confirmation.
    resultado_->close();
    interna_->close();
    return rechazo;
}

// --- the search window -----------------------------------------------------------

void TkvDBEditLookup::AbrirVentanaBusqueda(int modo)
{
    // A read-only editor never opens the search window.
    if (isReadOnly())
        return;
    TkvConfigScan c;
    c.opciones = opciones_;
    c.caracteresIgnorar = ignorar_;
    c.codigoAlmacen = auxiliares_.CodigoAlmacen;
    c.nombreAlmacen = auxiliares_.NombreAlmacen;
    c.codigoTarifaCliente = auxiliares_.CodigoTarifaCliente;
    c.nombreTarifaCliente = auxiliares_.NombreTarifaCliente;
    c.codigoTarifaVentas = auxiliares_.CodigoTarifaVentas;
    c.nombreTarifaVentas = auxiliares_.NombreTarifaVentas;
    c.contarRegistros = contar_;
    c.controlEnRejilla = controlEnRejilla_;
    c.funcionamientoGrande = funcionamientoGrande_;
    c.ventanaGrande = ventanaGrande_;
    c.parametros = parametros_;
    c.base = base_;
    c.caption = caption_;
    c.texto = text();
    c.origenFormatoCampos = origenFormato_;
    c.formatoCampos = formato_;
    c.sql = sql_;
    c.modo = modo;
    c.valorGrupoEmpresas = valorGrupo_;
    // Either window: the chosen row is taken, then the window's query is
    // closed and the window freed.
    auto tomar = [this](auto& scan, int resultado) {
        auto& consulta = scan.Consulta();
        // An empty list has no row to choose: nothing changes.
        if (resultado == QDialog::Accepted && consulta.isActive() && !consulta.isEmpty()) {
            const QString valor = scan.ValorElegido();
            // An empty chosen value clears the remembered choice, so the copy keeps the query's
            // current row.
            filaElegida_ = valor.isEmpty() ? std::nullopt : std::optional<QString>(valor);
            CopiarFilaResultado(consulta, true);
        }
        consulta.close();
    };
    if (!superBusqueda_) {
        // Guarded because the window may be deleted while it runs; in that case nothing is taken.
        QPointer<TkvScan> scan = new TkvScan(window());
        scan->ConfigurarBusqueda(c);
        if (OnBotonF6Click)
            scan->OnBotonF6Click = OnBotonF6Click;
        const int resultado = PreguntasComponentes().EjecutarVentana(*scan);
        if (!scan)
            return;
        tomar(*scan, resultado);
        delete scan.data();
        return;
    }
    const QString seccion = QStringLiteral("kvScanArticulos");
    // These sizes apply when the settings file holds none.
    int alto = 702;
    int ancho = 1153;
    {
        const files::IniFile ini(FicheroBusquedasScan());
        alto = ini.readInteger(seccion, QStringLiteral("AltoVenta"), alto);
        ancho = ini.readInteger(seccion, QStringLiteral("AnchoVenta"), ancho);
    }
    QPointer<TkvScanArticulo> scan = new TkvScanArticulo(window());
    // A size saved on a larger screen is trimmed to this one's.
    screen::resizeToFit(*scan, QSize(ancho, alto));
    const QSize colocado = scan->size();
    scan->ConfigurarBusqueda(c, esFicha_);
    if (OnBotonF6Click)
        scan->OnBotonF6Click = OnBotonF6Click;
    const int resultado = PreguntasComponentes().EjecutarVentana(*scan);
    if (!scan)
        return;
    // Qt sizes the client area exactly: a size differs only when the user
    // changed it (a trimmed one is not written back as if chosen).
    if (scan->size() != colocado) {
        try {
            files::IniFile ini(FicheroBusquedasScan());
            // The writes are held back and saved once, and any failure is swallowed below.
            ini.setWriteThrough(false);
            ini.writeInteger(seccion, QStringLiteral("AltoVenta"), scan->height());
            ini.writeInteger(seccion, QStringLiteral("AnchoVenta"), scan->width());
            ini.save();
        } catch (const std::exception&) {
            // The size is a comfort; the choice matters more.
        }
    }
    tomar(*scan, resultado);
    delete scan.data();
}

void TkvDBEditLookup::alPulsarBoton()
{
    try {
        if (!hasFocus())
            setFocus(Qt::MouseFocusReason);
        // Only a connected editor opens a window, in mode 2 for the large search and mode 0
        // otherwise; OnButtonClick fires either way.
        if (Conectada())
            AbrirVentanaBusqueda(superBusqueda_ ? 2 : 0);
        Q_EMIT OnButtonClick(boton_);
        // The focus is set again after the window, which may have taken it.
        setFocus(Qt::MouseFocusReason);
        boton_->update();
    } catch (const std::exception&) {
        // A click never takes an error out of the editor.
    }
}

// --- keys, focus ---------------------------------------------------------------

void TkvDBEditLookup::keyPressEvent(QKeyEvent* evento)
{
    const int tecla = evento->key();
    const bool enter = tecla == Qt::Key_Return || tecla == Qt::Key_Enter;
    // A connected editor first tries its own keys and stops once one is handled; Tab and Backtab
    // are never reported through OnKeyDown.
    if (Conectada() && TeclaPropia(*evento))
        return;
    if (tecla != Qt::Key_Tab && tecla != Qt::Key_Backtab)
        Q_EMIT OnKeyDown(tecla, evento->modifiers());
    boton_->update();
    // An Enter that TeclaPropia did not handle is accepted and goes no further.
    if (enter) {
        evento->accept();
        return;
    }
    QLineEdit::keyPressEvent(evento);
}

bool TkvDBEditLookup::TeclaPropia(QKeyEvent& evento)
{
    const int tecla = evento.key();
    const Qt::KeyboardModifiers modificadores = evento.modifiers();
    // The event's key after the editor's own action: 0 for one it consumed
    // on behalf of its parent.
    int vista = tecla;
    // The focus move or the window may delete the editor, so it is checked before each use that
    // follows.
    const QPointer<TkvDBEditLookup> vivo(this);
    if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
        evento.accept();
        EnviarTabulador(*this, true);
    } else if (tecla == Qt::Key_Escape && parentWidget()) {
        // The window's Escape, not the editor's.
        evento.ignore();
        vista = 0;
    } else if ((tecla == Qt::Key_Up || tecla == Qt::Key_Down) && parentWidget()) {
        evento.accept();
        EnviarTabulador(*this, tecla == Qt::Key_Down);
        vista = 0;
    } else if (tecla == Qt::Key_F2 || tecla == Qt::Key_F4 || tecla == Qt::Key_F5) {
        evento.accept();
        // F2 opens mode 0, F4 mode 1 and F5 mode 2.
        AbrirVentanaBusqueda(tecla == Qt::Key_F2 ? 0 : tecla == Qt::Key_F4 ? 1 : 2);
    } else {
        return false;
    }
    if (vivo) {
        Q_EMIT OnKeyDown(vista, modificadores);
        if (vivo)
            boton_->update();
    }
    return true;
}

void TkvDBEditLookup::keyReleaseEvent(QKeyEvent* evento)
{
    QLineEdit::keyReleaseEvent(evento);
    if (autoScan_)
        Autocompletar(*evento);
}

void TkvDBEditLookup::Autocompletar(const QKeyEvent& evento)
{
    const int tecla = evento.key();
    if (tecla == Qt::Key_Backspace || tecla == Qt::Key_Delete) {
        // A deletion records the caret and is not completed, so the text just removed is not put
        // back.
        caret_ = hasSelectedText() ? selectionStart() : cursorPosition();
        return;
    }
    if (tecla >= Qt::Key_F1 && tecla <= Qt::Key_F12)
        return;
    if (evento.text().isEmpty() || !evento.text().at(0).isPrint())
        return;
    caret_ = cursorPosition();
    const QString tecleado = text().left(caret_);
    ValidarTexto(tecleado, true);
    if (filaEscogida_ && resultado_->isActive() && resultado_->fieldCount() > 0) {
        const QString hallado = resultado_->field(0).asString();
        // With "AB" typed, the caret at 2 and "ABC12" found, the text becomes "ABC12" and the
        // selection runs from the end back to 2, over "C12", so the next key replaces it.
        setText(tecleado + hallado.mid(caret_));
        setSelection(static_cast<int>(text().size()), caret_ - static_cast<int>(text().size()));
    }
    resultado_->close();
    // A completed text is not a pick, so leaving the editor validates it again.
    filaEscogida_ = false;
}

void TkvDBEditLookup::focusInEvent(QFocusEvent* evento)
{
    if (Entrar()) {
        // On a real entry the pick and the modified flag are cleared, so nothing is pending until
        // the user edits.
        filaEscogida_ = false;
        setModified(false);
        Cargar();
        caret_ = static_cast<int>(text().size());
    }
    boton_->update();
    QLineEdit::focusInEvent(evento);
}

void TkvDBEditLookup::focusOutEvent(QFocusEvent* evento)
{
    Salir(*evento, [this] {
        caret_ = 0;
        // Only a non-empty text with no picked row is confirmed; an empty text leaves the field as
        // it was.
        if (!filaEscogida_ && !text().isEmpty())
            ConfirmarCambios();
    });
    QLineEdit::focusOutEvent(evento);
}

// --- the button ----------------------------------------------------------------

void TkvDBEditLookup::setWidthButton(int ancho)
{
    // Widths outside 1 to 74 are ignored.
    if (ancho < 1 || ancho > 74)
        return;
    anchoBoton_ = ancho;
    colocarBoton();
}

void TkvDBEditLookup::setSide(TSide lado)
{
    lado_ = lado;
    colocarBoton();
}

void TkvDBEditLookup::setVisibleButton(bool visible)
{
    botonVisible_ = visible;
    // A hidden button keeps a width of 1.
    anchoBoton_ = visible ? 16 : 1;
    boton_->setVisible(visible);
    colocarBoton();
}

void TkvDBEditLookup::setTextButton(const QString& texto)
{
    boton_->setText(texto);
    boton_->setToolButtonStyle(texto.isEmpty() ? Qt::ToolButtonIconOnly
                                               : Qt::ToolButtonTextBesideIcon);
}

void TkvDBEditLookup::colocarBoton()
{
    const int alto = qMax(1, height() - 4);
    // The button sits 2 pixels in from the edges: in an editor 135 wide with a 16-pixel button on
    // the right, it starts at x 117.
    const int x = lado_ == TSide::sbRight ? width() - 2 - anchoBoton_ : 2;
    boton_->setGeometry(x, 2, anchoBoton_, alto);
    // The text keeps clear of a visible button, with its width plus 2 pixels on that side.
    const int margen = botonVisible_ ? anchoBoton_ + 2 : 1;
    if (lado_ == TSide::sbRight)
        setTextMargins(1, 0, margen, 0);
    else
        setTextMargins(margen, 0, 1, 0);
}

void TkvDBEditLookup::ponerIcono()
{
    boton_->setIcon(IconoBoton(isEnabled()));
}

void TkvDBEditLookup::resizeEvent(QResizeEvent* evento)
{
    QLineEdit::resizeEvent(evento);
    colocarBoton();
}

void TkvDBEditLookup::changeEvent(QEvent* evento)
{
    QLineEdit::changeEvent(evento);
    if (evento->type() == QEvent::EnabledChange) {
        ponerIcono();
        boton_->setEnabled(isEnabled());
        // caret_ is set back to 0 whenever the editor is enabled or disabled.
        caret_ = 0;
    }
}
