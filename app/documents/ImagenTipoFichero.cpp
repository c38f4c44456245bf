#include "ImagenTipoFichero.h"

#include "data/ReglasArchivo.h"

#include <QColor>
#include <QPainter>
#include <iterator>
#include <kvDBComboBox.h>

QPixmap ImagenTipoFichero(int indice)
{
    static const QColor colores[] = {{200, 30, 30},  {40, 80, 180},  {30, 130, 60},  {90, 90, 90},
                                     {200, 120, 20}, {130, 40, 150}, {60, 120, 160}, {210, 80, 30},
                                     {150, 40, 60},  {0, 120, 120},  {110, 90, 40},  {30, 90, 150},
                                     {220, 100, 0}};
    QPixmap icono(48, 48);
    icono.fill(Qt::transparent);
    if (indice < 0 || indice >= int(std::size(TiposFichero)))
        return icono;
    QPainter pintor(&icono);
    pintor.setRenderHint(QPainter::Antialiasing);
    pintor.setBrush(colores[indice]);
    pintor.setPen(Qt::NoPen);
    pintor.drawRoundedRect(QRectF(2, 2, 44, 44), 6, 6);
    QFont fuente = pintor.font();
    fuente.setBold(true);
    fuente.setPixelSize(26);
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
