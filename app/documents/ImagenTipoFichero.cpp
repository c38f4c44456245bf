/*
 * Draws each file type's picture as a rounded tile in that type's colour with its letter in bold
 * white, builds the file-type combo from the same type list, and paints such a picture centred in
 * a grid cell. Colours and types are matched by position in the list.
 */
#include "ImagenTipoFichero.h"

#include "data/ReglasArchivo.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <iterator>
#include <kvDBComboBox.h>

QPixmap ImagenTipoFichero(int indice, int lado)
{
    static const QColor colores[] = {{200, 30, 30},  {40, 80, 180},  {30, 130, 60},  {90, 90, 90},
                                     {200, 120, 20}, {130, 40, 150}, {60, 120, 160}, {210, 80, 30},
                                     {150, 40, 60},  {0, 120, 120},  {110, 90, 40},  {30, 90, 150},
                                     {220, 100, 0}};
    // A type added without a colour stops the build here.
    static_assert(std::size(colores) == std::size(TiposFichero));
    QPixmap icono(lado, lado);
    icono.fill(Qt::transparent);
    if (indice < 0 || indice >= int(std::size(TiposFichero)))
        return icono;
    QPainter pintor(&icono);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setBrush(colores[indice]);
    pintor.setPen(Qt::NoPen);
    // Everything scales with the side: at 48 the margin is 2, the tile 44, the corner radius 6 and
    // the letter 26 pixels; at 8 the letter would be 4, so it is raised to 6.
    const double margen = lado / 24.0;
    pintor.drawRoundedRect(QRectF(margen, margen, lado - 2 * margen, lado - 2 * margen), lado / 8.0,
                           lado / 8.0);
    QFont fuente = pintor.font();
    fuente.setBold(true);
    fuente.setPixelSize(qMax(6, lado * 26 / 48));
    pintor.setFont(fuente);
    pintor.setPen(Qt::white);
    pintor.drawText(icono.rect(), Qt::AlignCenter, QString(TiposFichero[indice].letra));
    return icono;
}

TkvDBComboBox* CrearComboTipoFichero(QWidget* padre)
{
    auto* combo = new TkvDBComboBox(padre);
    combo->setObjectName(QStringLiteral("kvDBComboBoxTipoFichero"));
    QStringList tipos;
    for (const TipoFichero& t : TiposFichero)
        tipos << QString::fromUtf8(t.nombre) + QLatin1Char('\t') + QString(t.letra);
    combo->setMapList(true);
    combo->setItems(tipos);
    return combo;
}

void PintarImagenCelda(QPainter& pintor, const QStyleOptionViewItem& opcion, const QPixmap& imagen)
{
    QStyleOptionViewItem fondo = opcion;
    // Only the background and selection are drawn, not the item's text.
    fondo.text.clear();
    const QStyle* estilo = opcion.widget ? opcion.widget->style() : QApplication::style();
    estilo->drawPrimitive(QStyle::PE_PanelItemViewItem, &fondo, &pintor, opcion.widget);
    if (imagen.isNull())
        return;
    // Logical size, so a high-DPI pixmap is placed at its on-screen size, not its pixel count.
    const QSize lado = imagen.deviceIndependentSize().toSize();
    pintor.drawPixmap(QStyle::alignedRect(opcion.direction, Qt::AlignCenter, lado, opcion.rect),
                      imagen);
}

int LadoImagenCelda(const QStyleOptionViewItem& opcion)
{
    // One pixel of space above and below, kept within 8 to 16: a 22-pixel row gives 16, a 9-pixel
    // row gives 8.
    return qBound(8, opcion.rect.height() - 2, 16);
}
