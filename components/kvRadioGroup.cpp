/*
 * A framed group of radio buttons, rebuilt from the item list whenever the items or the column
 * count change. The checked index is kept in indice_ rather than read from the buttons. Clicks
 * arrive from the exclusive button group carrying the button's id, which is its item position;
 * PuedeCambiar may refuse one, and the previous check is then restored, otherwise AlCambiar and
 * OnClick follow. Key presses on the buttons reach TeclaBoton through an event filter installed on
 * each button, and the frame and caption are painted by hand.
 */
#include "kvRadioGroup.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>

TkvRadioGroup::TkvRadioGroup(QWidget* parent)
    : QWidget(parent), grupo_(new QButtonGroup(this)), rejilla_(new QGridLayout(this))
{
    grupo_->setExclusive(true);
    rejilla_->setHorizontalSpacing(8);
    rejilla_->setVerticalSpacing(2);
    ajustarMargenes();
    connect(grupo_, &QButtonGroup::idClicked, this, &TkvRadioGroup::alPulsar);
}

void TkvRadioGroup::setCaption(const QString& titulo)
{
    titulo_ = titulo;
    update();
}

void TkvRadioGroup::setItems(const QStringList& elementos)
{
    elementos_ = elementos;
    reconstruir();
}

void TkvRadioGroup::setColumns(int columnas)
{
    // Fewer than one column counts as one, which also keeps the row count in reconstruir from
    // dividing by zero.
    columnas_ = qMax(1, columnas);
    reconstruir();
}

QRadioButton* TkvRadioGroup::Boton(int indice) const
{
    return indice >= 0 && indice < botones_.size() ? botones_.at(indice) : nullptr;
}

void TkvRadioGroup::reconstruir()
{
    // Deleting the old buttons also removes them from the button group and from the layout.
    qDeleteAll(botones_);
    botones_.clear();
    const int n = static_cast<int>(elementos_.size());
    // Column by column, as many rows as the first column needs.
    const int filas = (n + columnas_ - 1) / columnas_;
    // The items go in the tab order where the group stands, not after the
    // controls created before them; the tab order links only focusable
    // widgets, so the group is one while it links them.
    const Qt::FocusPolicy politica = focusPolicy();
    setFocusPolicy(Qt::TabFocus);
    // The chain starts at the group itself, so the first button follows the group in the tab order
    // and each later button follows the one before it.
    QWidget* anterior = this;
    for (int i = 0; i < n; ++i) {
        auto* boton = new QRadioButton(elementos_.at(i), this);
        boton->installEventFilter(this);
        grupo_->addButton(boton, i);
        // Item 5 of 7 in 3 columns (3 rows) goes to row 5 % 3 = 2, column 5 / 3 = 1.
        rejilla_->addWidget(boton, filas ? i % filas : 0, filas ? i / filas : 0);
        QWidget::setTabOrder(anterior, boton);
        anterior = boton;
        botones_.append(boton);
    }
    setFocusPolicy(politica);
    // The previous index survives when it is still in range; otherwise nothing is checked.
    marcar(indice_ < n ? indice_ : -1);
}

void TkvRadioGroup::marcar(int indice)
{
    indice_ = indice;
    // An exclusive group cannot uncheck its last button by itself.
    grupo_->setExclusive(false);
    for (int i = 0; i < botones_.size(); ++i)
        botones_.at(i)->setChecked(i == indice);
    grupo_->setExclusive(true);
}

void TkvRadioGroup::setItemIndex(int indice)
{
    // Any out-of-range index, negative ones included, unchecks every button.
    marcar(indice >= 0 && indice < botones_.size() ? indice : -1);
}

void TkvRadioGroup::alPulsar(int indice)
{
    // A click on the item already checked does nothing and emits nothing.
    if (indice == indice_)
        return;
    if (!PuedeCambiar(indice)) {
        QApplication::beep();
        // The group has already checked the clicked button, so the previous one is checked again,
        // or none when indice_ is -1.
        marcar(indice_);
        return;
    }
    // indice_ changes before AlCambiar, so an override already sees the new ItemIndex.
    indice_ = indice;
    AlCambiar(indice);
    Q_EMIT OnClick();
}

bool TkvRadioGroup::PuedeCambiar(int)
{
    return true;
}

void TkvRadioGroup::AlCambiar(int) {}

bool TkvRadioGroup::TeclaBoton(QKeyEvent&)
{
    return false;
}

bool TkvRadioGroup::eventFilter(QObject* objeto, QEvent* evento)
{
    // Only key presses on the group's own buttons are offered to TeclaBoton, and a true result
    // consumes the event.
    if (evento->type() == QEvent::KeyPress &&
        botones_.contains(qobject_cast<QRadioButton*>(objeto)) &&
        TeclaBoton(*static_cast<QKeyEvent*>(evento)))
        return true;
    return QWidget::eventFilter(objeto, evento);
}

QColor TkvRadioGroup::BorderColor() const
{
    return borde_ ? *borde_ : palette().color(QPalette::Dark);
}

void TkvRadioGroup::setBorderColor(const QColor& color)
{
    borde_ = color;
    update();
}

void TkvRadioGroup::ajustarMargenes()
{
    // A top margin of one line plus 2 pixels keeps the buttons below the caption; changeEvent
    // recomputes it when the font changes.
    rejilla_->setContentsMargins(8, fontMetrics().height() + 2, 8, 4);
}

void TkvRadioGroup::changeEvent(QEvent* evento)
{
    if (evento->type() == QEvent::FontChange)
        ajustarMargenes();
    QWidget::changeEvent(evento);
}

void TkvRadioGroup::paintEvent(QPaintEvent*)
{
    QPainter pintor(this);
    pintor.setFont(font());
    const int alto = fontMetrics().height();
    const QColor fondo = palette().color(backgroundRole());
    pintor.setPen(BorderColor());
    pintor.setBrush(fondo);
    pintor.setRenderHint(QPainter::Antialiasing, false);
    // The frame's top edge runs through the middle of the caption line: with a 16-pixel line it is
    // drawn at y = 7.
    const int arriba = alto / 2 - 1;
    pintor.drawRoundedRect(QRect(0, arriba, width() - 1, height() - 1 - arriba), 2.5, 2.5);
    if (titulo_.isEmpty())
        return;
    QRect caja = fontMetrics().boundingRect(titulo_);
    caja.setHeight(alto);
    caja.moveTop(0);
    // In right-to-left layouts the caption sits 8 pixels from the right edge instead of the left.
    if (layoutDirection() == Qt::RightToLeft)
        caja.moveRight(width() - 1 - 8);
    else
        caja.moveLeft(8);
    // Filling the caption box with the background erases the frame line behind the text.
    pintor.fillRect(caja, fondo);
    pintor.setPen(palette().color(QPalette::WindowText));
    pintor.drawText(caja, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, titulo_);
}
