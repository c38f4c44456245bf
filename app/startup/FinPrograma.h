#pragma once

#include <QString>

// How the program ends by itself (automatic mode): the exit status and the
// reason the caller reads on standard error. A request made before the event
// loop has started is kept, so the program never stays hidden and waiting.
void PedirFinPrograma(int codigo, const QString& motivo = {});
bool FinProgramaPedido();
int CodigoFinPrograma();
QString MotivoFinPrograma();
// Back to no request (tests start the program afresh).
void ReiniciarFinPrograma();
