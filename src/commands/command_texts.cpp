// The command line's texts, one table per language. Command names, options, the operand names
// (DISPLAY, MODE, WIDTHxHEIGHT[@RATE][:LABEL]) and the labels scripts type stay as they are in
// every language: they are what the user types.
#include "commands/command_texts.h"

#include <algorithm>

#include "core/language_tables.h"
#include "core/texts.h"

namespace qozvar {
namespace {

using enum CommandText;
using Entry = CommandTexts::Entry;

// The reference table: Say looks here when another language has no text for an id, and an id
// missing here too comes out as an empty string. {1} to {9} stand for the caller's values by
// position, so a number must mean the same in every table. For kUnexpectedArgument, WithOperands
// passes the surplus word, the command and its form: "unexpected argument 'x' after list (usage:
// qoz-var list [--json])". Only kUsage ends in a newline; the other texts are single lines without
// one, as CommandLine::error promises.
constexpr Entry kEnglish[] = {
    {kUsage,
     "usage: qoz-var                      the tray program\n"
     "       qoz-var list [--json]        every active display and its modes\n"
     "       qoz-var set DISPLAY MODE     switch one display\n"
     "         --confirm                  asking in the tray whether to keep a new mode\n"
     "       qoz-var restore              every display back into its last chosen mode\n"
     "       qoz-var --help | --version\n"
     "DISPLAY: the display's name as the menu shows it, its connector or its id\n"
     "MODE: WIDTHxHEIGHT[@RATE][:LABEL], e.g. 1280x720, 1280x720@59.94, 1440x900:HiDPI\n"},
    {kUnknownCommand, "unknown command '{1}' (commands: list, set, restore; see qoz-var --help)"},
    {kUnexpectedArgument, "unexpected argument '{1}' after {2} (usage: qoz-var {3})"},
    {kSetNeedsOperands, "set needs DISPLAY and MODE (usage: qoz-var set DISPLAY MODE)"},
    {kModeIsNoPattern,
     "MODE '{1}' is not WIDTHxHEIGHT[@RATE][:LABEL] (LABEL: Native, HiDPI or Scaled)"},
    {kDisplayIsNoText, "no display '{1}': DISPLAY is not UTF-8 text"},
    {kNoSuchDisplay, "no display '{1}'; {2}"},
    {kNameOfSeveralDisplays, "'{1}' names {2} displays; name one by its connector or id; {3}"},
    {kDisplayChoices, "displays: {1}"},
    {kNoActiveDisplay, "no active display"},
    {kNoSuchMode, "no mode '{1}' on {2}; {3}"},
    {kModeChoices, "modes: {1}"},
    {kNoModesOffered, "it offers no modes"},
    {kModeOnDisplay, "{1} on {2}"},
    {kLastModesOf, "the last chosen modes of {1}"},
    {kDisplayWithId, "display {1}"},
    {kRefused, "the display system refused {1}"},
    {kDisplayWentAway, "the display went away before it could take {1}"},
    {kChangedMeanwhile, "the configuration changed meanwhile; try again: {1}"},
    {kAnotherChangePending, "changes are not allowed now (another one is pending): {1}"},
    {kLastModeNotOffered, "the last chosen mode is not offered any more by {1}"},
    {kDisplaySystemSilent, "the display system did not answer"},
    {kTraySilent, "the running qoz-var did not answer within {1} s"},
    {kTrayFailed, "the running qoz-var did not answer: {1}"},
    {kTrayAnswerOfAnotherForm, "the running qoz-var gave an answer of another form"},
    {kBusSilent, "the session bus did not answer within {1} s"},
    {kCannotStartTray, "cannot start {1}: {2}"},
    {kNotKept, "{1} was not kept; the previous mode is back"},
    {kNotKeptNorPutBack, "{1} was not kept, and the display system refused the previous mode"},
    {kConfirmNeedsTray, "--confirm asks in the tray, and no tray runs; nothing was switched"},
};

// Neighbouring literals are joined without anything between them, so a text broken over two source
// lines still prints as one and the space before the break must stay: without it kUsage would say
// "Moduszurück". In kRefused and kDisplayWentAway the value stands after a colon, outside the
// sentence, so it needs no German case ending. The usage lines are indented by 8 columns, the
// width of "Aufruf: ".
constexpr Entry kGerman[] = {
    {kUsage,
     "Aufruf: qoz-var                      das Programm im Infobereich\n"
     "        qoz-var list [--json]        jedes aktive Display mit seinen Modi\n"
     "        qoz-var set DISPLAY MODE     ein Display umschalten\n"
     "          --confirm                  mit Rückfrage im Tray, ob ein neuer Modus bleibt\n"
     "        qoz-var restore              jedes Display in seinen zuletzt gewählten Modus "
     "zurück\n"
     "        qoz-var --help | --version\n"
     "DISPLAY: der Name des Displays wie im Menü, sein Anschluss oder seine ID\n"
     "MODE: WIDTHxHEIGHT[@RATE][:LABEL], z. B. 1280x720, 1280x720@59.94, 1440x900:HiDPI\n"},
    {kUnknownCommand,
     "unbekannter Befehl '{1}' (Befehle: list, set, restore; siehe qoz-var --help)"},
    {kUnexpectedArgument, "unerwartetes Argument '{1}' nach {2} (Aufruf: qoz-var {3})"},
    {kSetNeedsOperands, "set braucht DISPLAY und MODE (Aufruf: qoz-var set DISPLAY MODE)"},
    {kModeIsNoPattern,
     "MODE '{1}' hat nicht die Form WIDTHxHEIGHT[@RATE][:LABEL] (LABEL: Native, HiDPI oder "
     "Scaled)"},
    {kDisplayIsNoText, "kein Display '{1}': DISPLAY ist kein UTF-8-Text"},
    {kNoSuchDisplay, "kein Display '{1}'; {2}"},
    {kNameOfSeveralDisplays,
     "'{1}' bezeichnet {2} Displays; bitte eines über seinen Anschluss oder seine ID angeben; "
     "{3}"},
    {kDisplayChoices, "Displays: {1}"},
    {kNoActiveDisplay, "kein aktives Display"},
    {kNoSuchMode, "kein Modus '{1}' auf {2}; {3}"},
    {kModeChoices, "Modi: {1}"},
    {kNoModesOffered, "es bietet keine Modi an"},
    {kModeOnDisplay, "{1} auf {2}"},
    {kLastModesOf, "die zuletzt gewählten Modi von {1}"},
    {kDisplayWithId, "Display {1}"},
    {kRefused, "das Anzeigesystem hat abgelehnt: {1}"},
    {kDisplayWentAway, "das Display ist verschwunden, bevor es übernehmen konnte: {1}"},
    {kChangedMeanwhile,
     "die Konfiguration hat sich inzwischen geändert; bitte erneut versuchen: {1}"},
    {kAnotherChangePending,
     "Änderungen sind gerade nicht erlaubt (eine andere steht noch aus): {1}"},
    {kLastModeNotOffered, "der zuletzt gewählte Modus wird nicht mehr angeboten von {1}"},
    {kDisplaySystemSilent, "das Anzeigesystem hat nicht geantwortet"},
    {kTraySilent, "das laufende qoz-var hat nicht innerhalb von {1} s geantwortet"},
    {kTrayFailed, "das laufende qoz-var hat nicht geantwortet: {1}"},
    {kTrayAnswerOfAnotherForm, "das laufende qoz-var hat in einer anderen Form geantwortet"},
    {kBusSilent, "der Sitzungsbus hat nicht innerhalb von {1} s geantwortet"},
    {kCannotStartTray, "{1} kann nicht gestartet werden: {2}"},
    {kNotKept, "{1} wurde nicht beibehalten; der vorherige Modus ist zurück"},
    {kNotKeptNorPutBack,
     "{1} wurde nicht beibehalten, und das Anzeigesystem hat den vorherigen Modus abgelehnt"},
    {kConfirmNeedsTray,
     "--confirm fragt im Tray nach, und es läuft kein Tray; nichts wurde umgeschaltet"},
};

// French sets a space before a colon or semicolon, which also widens the heading: "usage : " takes
// 8 columns, and the following usage lines are indented by as many. The apostrophes in the
// sentences are the same character as the quotes around '{1}'; that does no harm, because Say
// looks at braces and digits only.
constexpr Entry kFrench[] = {
    {kUsage,
     "usage : qoz-var                      le programme de la zone de notification\n"
     "        qoz-var list [--json]        chaque écran actif et ses modes\n"
     "        qoz-var set DISPLAY MODE     change le mode d'un écran\n"
     "          --confirm                  en demandant s'il faut conserver un nouveau mode\n"
     "        qoz-var restore              remet chaque écran dans son dernier mode choisi\n"
     "        qoz-var --help | --version\n"
     "DISPLAY : le nom de l'écran tel que le menu l'affiche, son connecteur ou son id\n"
     "MODE : WIDTHxHEIGHT[@RATE][:LABEL], p. ex. 1280x720, 1280x720@59.94, 1440x900:HiDPI\n"},
    {kUnknownCommand,
     "commande inconnue '{1}' (commandes : list, set, restore ; voir qoz-var --help)"},
    {kUnexpectedArgument, "argument inattendu '{1}' après {2} (usage : qoz-var {3})"},
    {kSetNeedsOperands, "set attend DISPLAY et MODE (usage : qoz-var set DISPLAY MODE)"},
    {kModeIsNoPattern,
     "MODE '{1}' n'est pas de la forme WIDTHxHEIGHT[@RATE][:LABEL] (LABEL : Native, HiDPI ou "
     "Scaled)"},
    {kDisplayIsNoText, "aucun écran '{1}' : DISPLAY n'est pas un texte UTF-8"},
    {kNoSuchDisplay, "aucun écran '{1}' ; {2}"},
    {kNameOfSeveralDisplays,
     "'{1}' désigne {2} écrans ; nommez-en un par son connecteur ou son id ; {3}"},
    {kDisplayChoices, "écrans : {1}"},
    {kNoActiveDisplay, "aucun écran actif"},
    {kNoSuchMode, "aucun mode '{1}' sur {2} ; {3}"},
    {kModeChoices, "modes : {1}"},
    {kNoModesOffered, "il n'offre aucun mode"},
    {kModeOnDisplay, "{1} sur {2}"},
    {kLastModesOf, "les derniers modes choisis de {1}"},
    {kDisplayWithId, "écran {1}"},
    {kRefused, "le système d'affichage a refusé {1}"},
    {kDisplayWentAway, "l'écran a disparu avant de pouvoir prendre {1}"},
    {kChangedMeanwhile, "la configuration a changé entre-temps ; réessayez : {1}"},
    {kAnotherChangePending,
     "les changements ne sont pas permis pour l'instant (un autre est en attente) : {1}"},
    {kLastModeNotOffered, "le dernier mode choisi n'est plus offert par {1}"},
    {kDisplaySystemSilent, "le système d'affichage n'a pas répondu"},
    {kTraySilent, "le qoz-var en cours n'a pas répondu en {1} s"},
    {kTrayFailed, "le qoz-var en cours n'a pas répondu : {1}"},
    {kTrayAnswerOfAnotherForm, "le qoz-var en cours a répondu sous une autre forme"},
    {kBusSilent, "le bus de session n'a pas répondu en {1} s"},
    {kCannotStartTray, "impossible de démarrer {1} : {2}"},
    {kNotKept, "{1} n'a pas été conservé ; le mode précédent est rétabli"},
    {kNotKeptNorPutBack,
     "{1} n'a pas été conservé, et le système d'affichage a refusé le mode précédent"},
    {kConfirmNeedsTray,
     "--confirm pose la question dans la zone de notification, où aucun qoz-var ne tourne ; rien "
     "n'a été changé"},
};

// Values arrive as text, so a caller formats numbers such as the {2} of kNameOfSeveralDisplays or
// the seconds of kTraySilent itself; the unit belongs to the table. Say has no plural forms:
// kNameOfSeveralDisplays is worded for two displays or more, here as in the other languages. The
// usage lines are indented by 5 columns, the width of "uso: ".
constexpr Entry kSpanish[] = {
    {kUsage,
     "uso: qoz-var                      el programa de la bandeja del sistema\n"
     "     qoz-var list [--json]        cada pantalla activa y sus modos\n"
     "     qoz-var set DISPLAY MODE     cambia el modo de una pantalla\n"
     "       --confirm                  preguntando en la bandeja si mantener un modo nuevo\n"
     "     qoz-var restore              devuelve cada pantalla a su último modo elegido\n"
     "     qoz-var --help | --version\n"
     "DISPLAY: el nombre de la pantalla tal como lo muestra el menú, su conector o su id\n"
     "MODE: WIDTHxHEIGHT[@RATE][:LABEL], p. ej. 1280x720, 1280x720@59.94, 1440x900:HiDPI\n"},
    {kUnknownCommand,
     "orden desconocida '{1}' (órdenes: list, set, restore; véase qoz-var --help)"},
    {kUnexpectedArgument, "argumento inesperado '{1}' después de {2} (uso: qoz-var {3})"},
    {kSetNeedsOperands, "set necesita DISPLAY y MODE (uso: qoz-var set DISPLAY MODE)"},
    {kModeIsNoPattern,
     "MODE '{1}' no tiene la forma WIDTHxHEIGHT[@RATE][:LABEL] (LABEL: Native, HiDPI o "
     "Scaled)"},
    {kDisplayIsNoText, "no hay ninguna pantalla '{1}': DISPLAY no es texto UTF-8"},
    {kNoSuchDisplay, "no hay ninguna pantalla '{1}'; {2}"},
    {kNameOfSeveralDisplays,
     "'{1}' nombra {2} pantallas; indique una por su conector o su id; {3}"},
    {kDisplayChoices, "pantallas: {1}"},
    {kNoActiveDisplay, "ninguna pantalla activa"},
    {kNoSuchMode, "no hay ningún modo '{1}' en {2}; {3}"},
    {kModeChoices, "modos: {1}"},
    {kNoModesOffered, "no ofrece ningún modo"},
    {kModeOnDisplay, "{1} en {2}"},
    {kLastModesOf, "los últimos modos elegidos de {1}"},
    {kDisplayWithId, "pantalla {1}"},
    {kRefused, "el sistema de visualización rechazó {1}"},
    {kDisplayWentAway, "la pantalla desapareció antes de poder aplicar {1}"},
    {kChangedMeanwhile, "la configuración cambió entretanto; inténtelo de nuevo: {1}"},
    {kAnotherChangePending, "ahora no se permiten cambios (hay otro pendiente): {1}"},
    {kLastModeNotOffered, "el último modo elegido ya no lo ofrece {1}"},
    {kDisplaySystemSilent, "el sistema de visualización no respondió"},
    {kTraySilent, "el qoz-var en ejecución no respondió en {1} s"},
    {kTrayFailed, "el qoz-var en ejecución no respondió: {1}"},
    {kTrayAnswerOfAnotherForm, "el qoz-var en ejecución respondió de otra forma"},
    {kBusSilent, "el bus de sesión no respondió en {1} s"},
    {kCannotStartTray, "no se puede iniciar {1}: {2}"},
    {kNotKept, "{1} no se mantuvo; el modo anterior ha vuelto"},
    {kNotKeptNorPutBack, "{1} no se mantuvo, y el sistema de pantallas rechazó el modo anterior"},
    {kConfirmNeedsTray,
     "--confirm pregunta en la bandeja y no hay ninguna en marcha; no se cambió nada"},
};

// The --confirm line of kUsage is too long for one source line and is made of two literals; its
// newline stands only at the end of the second, so it prints as one line. The usage lines are
// indented by 5 columns, as in Spanish, and --confirm by two more, which shows it as a part of
// set.
constexpr Entry kItalian[] = {
    {kUsage,
     "uso: qoz-var                      il programma nell'area di notifica\n"
     "     qoz-var list [--json]        ogni display attivo e le sue modalità\n"
     "     qoz-var set DISPLAY MODE     cambia la modalità di un display\n"
     "       --confirm                  chiedendo nell'area di notifica se mantenere un nuovo "
     "modo\n"
     "     qoz-var restore              riporta ogni display all'ultima modalità scelta\n"
     "     qoz-var --help | --version\n"
     "DISPLAY: il nome del display come lo mostra il menu, il suo connettore o il suo id\n"
     "MODE: WIDTHxHEIGHT[@RATE][:LABEL], ad es. 1280x720, 1280x720@59.94, 1440x900:HiDPI\n"},
    {kUnknownCommand,
     "comando sconosciuto '{1}' (comandi: list, set, restore; vedi qoz-var --help)"},
    {kUnexpectedArgument, "argomento inatteso '{1}' dopo {2} (uso: qoz-var {3})"},
    {kSetNeedsOperands, "set richiede DISPLAY e MODE (uso: qoz-var set DISPLAY MODE)"},
    {kModeIsNoPattern,
     "MODE '{1}' non è nella forma WIDTHxHEIGHT[@RATE][:LABEL] (LABEL: Native, HiDPI o "
     "Scaled)"},
    {kDisplayIsNoText, "nessun display '{1}': DISPLAY non è testo UTF-8"},
    {kNoSuchDisplay, "nessun display '{1}'; {2}"},
    {kNameOfSeveralDisplays,
     "'{1}' indica {2} display; indicane uno con il suo connettore o il suo id; {3}"},
    {kDisplayChoices, "display: {1}"},
    {kNoActiveDisplay, "nessun display attivo"},
    {kNoSuchMode, "nessuna modalità '{1}' su {2}; {3}"},
    {kModeChoices, "modalità: {1}"},
    {kNoModesOffered, "non offre alcuna modalità"},
    {kModeOnDisplay, "{1} su {2}"},
    {kLastModesOf, "le ultime modalità scelte di {1}"},
    {kDisplayWithId, "display {1}"},
    {kRefused, "il sistema di visualizzazione ha rifiutato {1}"},
    {kDisplayWentAway, "il display è scomparso prima di poter applicare {1}"},
    {kChangedMeanwhile, "la configurazione è cambiata nel frattempo; riprova: {1}"},
    {kAnotherChangePending,
     "al momento le modifiche non sono consentite (un'altra è in sospeso): {1}"},
    {kLastModeNotOffered, "l'ultima modalità scelta non è più offerta da {1}"},
    {kDisplaySystemSilent, "il sistema di visualizzazione non ha risposto"},
    {kTraySilent, "il qoz-var in esecuzione non ha risposto entro {1} s"},
    {kTrayFailed, "il qoz-var in esecuzione non ha risposto: {1}"},
    {kTrayAnswerOfAnotherForm, "il qoz-var in esecuzione ha risposto in un'altra forma"},
    {kBusSilent, "il bus di sessione non ha risposto entro {1} s"},
    {kCannotStartTray, "impossibile avviare {1}: {2}"},
    {kNotKept, "{1} non è stato mantenuto; la modalità precedente è ripristinata"},
    {kNotKeptNorPutBack,
     "{1} non è stato mantenuto, e il sistema video ha rifiutato la modalità precedente"},
    {kConfirmNeedsTray,
     "--confirm chiede nell'area di notifica, ma nessun qoz-var è in esecuzione; nulla è stato "
     "cambiato"},
};

// The indent of the usage lines counts characters, not bytes: "utilização: " is 12 columns wide
// but takes 14 bytes in UTF-8, since ç and ã need two each. A change of the heading word means a
// new indent for each qoz-var line below it, and for --confirm, which stands two columns further
// in.
constexpr Entry kPortuguese[] = {
    {kUsage,
     "utilização: qoz-var                      o programa na área de notificação\n"
     "            qoz-var list [--json]        cada monitor ativo e os seus modos\n"
     "            qoz-var set DISPLAY MODE     muda o modo de um monitor\n"
     "              --confirm                  perguntando na área de notificação se mantém um "
     "novo modo\n"
     "            qoz-var restore              repõe cada monitor no último modo escolhido\n"
     "            qoz-var --help | --version\n"
     "DISPLAY: o nome do monitor tal como o menu o mostra, o seu conector ou o seu id\n"
     "MODE: WIDTHxHEIGHT[@RATE][:LABEL], p. ex. 1280x720, 1280x720@59.94, 1440x900:HiDPI\n"},
    {kUnknownCommand,
     "comando desconhecido '{1}' (comandos: list, set, restore; veja qoz-var --help)"},
    {kUnexpectedArgument, "argumento inesperado '{1}' depois de {2} (utilização: qoz-var {3})"},
    {kSetNeedsOperands, "set precisa de DISPLAY e MODE (utilização: qoz-var set DISPLAY MODE)"},
    {kModeIsNoPattern,
     "MODE '{1}' não tem a forma WIDTHxHEIGHT[@RATE][:LABEL] (LABEL: Native, HiDPI ou "
     "Scaled)"},
    {kDisplayIsNoText, "nenhum monitor '{1}': DISPLAY não é texto UTF-8"},
    {kNoSuchDisplay, "nenhum monitor '{1}'; {2}"},
    {kNameOfSeveralDisplays,
     "'{1}' designa {2} monitores; indique um pelo seu conector ou pelo seu id; {3}"},
    {kDisplayChoices, "monitores: {1}"},
    {kNoActiveDisplay, "nenhum monitor ativo"},
    {kNoSuchMode, "nenhum modo '{1}' em {2}; {3}"},
    {kModeChoices, "modos: {1}"},
    {kNoModesOffered, "não oferece nenhum modo"},
    {kModeOnDisplay, "{1} em {2}"},
    {kLastModesOf, "os últimos modos escolhidos de {1}"},
    {kDisplayWithId, "monitor {1}"},
    {kRefused, "o sistema de visualização recusou {1}"},
    {kDisplayWentAway, "o monitor desapareceu antes de poder aplicar {1}"},
    {kChangedMeanwhile, "a configuração mudou entretanto; tente de novo: {1}"},
    {kAnotherChangePending, "de momento não são permitidas alterações (há outra pendente): {1}"},
    {kLastModeNotOffered, "o último modo escolhido já não é oferecido por {1}"},
    {kDisplaySystemSilent, "o sistema de visualização não respondeu"},
    {kTraySilent, "o qoz-var em execução não respondeu em {1} s"},
    {kTrayFailed, "o qoz-var em execução não respondeu: {1}"},
    {kTrayAnswerOfAnotherForm, "o qoz-var em execução respondeu de outra forma"},
    {kBusSilent, "o bus de sessão não respondeu em {1} s"},
    {kCannotStartTray, "não é possível iniciar {1}: {2}"},
    {kNotKept, "{1} não foi mantido; o modo anterior foi reposto"},
    {kNotKeptNorPutBack, "{1} não foi mantido, e o sistema de monitores recusou o modo anterior"},
    {kConfirmNeedsTray,
     "--confirm pergunta na área de notificação, e nenhum qoz-var está a correr; nada foi mudado"},
};

// The word order differs here, which is why the placeholders are numbered: kUnexpectedArgument,
// kNoSuchMode and kModeOnDisplay put {2} before {1}. With the values "1280x720" and "DP-1",
// kModeOnDisplay reads "DP-1 の 1280x720", where English has "1280x720 on DP-1"; the caller passes
// the same order for both. The three characters of the usage heading are two columns wide each on
// a terminal, so with the colon and the space they fill 8 columns, the indent of the lines below.
constexpr Entry kJapanese[] = {
    {kUsage,
     "使い方: qoz-var                      トレイのプログラム\n"
     "        qoz-var list [--json]        有効なすべてのディスプレイとそのモード\n"
     "        qoz-var set DISPLAY MODE     ディスプレイを1台切り替える\n"
     "          --confirm                  新しいモードを維持するかトレイで確認する\n"
     "        qoz-var restore              すべてのディスプレイを最後に選んだモードに戻す\n"
     "        qoz-var --help | --version\n"
     "DISPLAY: メニューに表示されるディスプレイ名、コネクタ名、または ID\n"
     "MODE: WIDTHxHEIGHT[@RATE][:LABEL]（例: 1280x720、1280x720@59.94、1440x900:HiDPI）\n"},
    {kUnknownCommand,
     "不明なコマンド「{1}」です（コマンド: list、set、restore。qoz-var --help を参照）"},
    {kUnexpectedArgument, "{2} の後に予期しない引数「{1}」があります（使い方: qoz-var {3}）"},
    {kSetNeedsOperands, "set には DISPLAY と MODE が必要です（使い方: qoz-var set DISPLAY MODE）"},
    {kModeIsNoPattern,
     "MODE「{1}」は WIDTHxHEIGHT[@RATE][:LABEL] の形式ではありません（LABEL: Native、HiDPI、"
     "Scaled）"},
    {kDisplayIsNoText, "ディスプレイ「{1}」はありません: DISPLAY が UTF-8 テキストではありません"},
    {kNoSuchDisplay, "ディスプレイ「{1}」はありません。{2}"},
    {kNameOfSeveralDisplays,
     "「{1}」は {2} 台のディスプレイを指します。コネクタ名か ID で指定してください。{3}"},
    {kDisplayChoices, "ディスプレイ: {1}"},
    {kNoActiveDisplay, "有効なディスプレイはありません"},
    {kNoSuchMode, "{2} にモード「{1}」はありません。{3}"},
    {kModeChoices, "モード: {1}"},
    {kNoModesOffered, "モードが提供されていません"},
    {kModeOnDisplay, "{2} の {1}"},
    {kLastModesOf, "{1} の最後に選んだモード"},
    {kDisplayWithId, "ディスプレイ {1}"},
    {kRefused, "ディスプレイシステムが拒否しました: {1}"},
    {kDisplayWentAway, "適用する前にディスプレイがなくなりました: {1}"},
    {kChangedMeanwhile, "その間に構成が変わりました。もう一度お試しください: {1}"},
    {kAnotherChangePending, "今は変更できません（別の変更が保留中です）: {1}"},
    {kLastModeNotOffered, "最後に選んだモードが提供されなくなりました: {1}"},
    {kDisplaySystemSilent, "ディスプレイシステムが応答しませんでした"},
    {kTraySilent, "実行中の qoz-var が {1} 秒以内に応答しませんでした"},
    {kTrayFailed, "実行中の qoz-var が応答しませんでした: {1}"},
    {kTrayAnswerOfAnotherForm, "実行中の qoz-var から別の形式の応答がありました"},
    {kBusSilent, "セッションバスが {1} 秒以内に応答しませんでした"},
    {kCannotStartTray, "{1} を起動できません: {2}"},
    {kNotKept, "{1} は維持されませんでした。以前のモードに戻しました"},
    {kNotKeptNorPutBack,
     "{1} は維持されませんでした。ディスプレイシステムが以前のモードを拒否しました"},
    {kConfirmNeedsTray,
     "--confirm はトレイで確認しますが、トレイが動作していません。何も切り替えていません"},
};

// These objects are constants that live for the whole run, so CommandTextsFor can return
// references to them and the two lists below can hold their addresses. Nobody has to free them,
// and they are ready before main begins.
constexpr CommandTexts kEnglishTexts{kEnglish};
constexpr CommandTexts kGermanTexts{kGerman};
constexpr CommandTexts kFrenchTexts{kFrench};
constexpr CommandTexts kSpanishTexts{kSpanish};
constexpr CommandTexts kItalianTexts{kItalian};
constexpr CommandTexts kPortugueseTexts{kPortuguese};
constexpr CommandTexts kJapaneseTexts{kJapanese};

// The list EveryLanguagesCommandTexts gives out. It is kept by hand beside kLanguages, and
// CommandTextsFor does not read it: a new language needs an entry in both, or it can be chosen but
// is absent here, or the other way round.
constexpr const CommandTexts* kEveryLanguage[] = {
    &kEnglishTexts, &kGermanTexts,     &kFrenchTexts,   &kSpanishTexts,
    &kItalianTexts, &kPortugueseTexts, &kJapaneseTexts,
};

// Each language by the table of its menu texts, so that both follow one choice.
struct Language {
  // A reference, not a copy, because CommandTextsFor recognises a language by the address of this
  // table. That works only while core/language_tables.h gives the whole program one object for
  // each table; with one object per source file the addresses would differ, and every language
  // would fall back to English.
  const LanguageTable& menu_texts;
  // The command line's texts that go with that menu table; also a reference, to one of the
  // constants above.
  const CommandTexts& texts;
};
// One row for each menu table that has command texts. The order does not matter to the search, as
// a table's address matches one row at most. A row that pairs the wrong two tables would still
// compile and would show the menu in one language and the commands in another.
constexpr Language kLanguages[] = {
    {kEnglishTable, kEnglishTexts},   {kGermanTable, kGermanTexts},
    {kFrenchTable, kFrenchTexts},     {kSpanishTable, kSpanishTexts},
    {kItalianTable, kItalianTexts},   {kPortugueseTable, kPortugueseTexts},
    {kJapaneseTable, kJapaneseTexts},
};

// A linear search by id, so a table may list its entries in any order; if an id stood there twice,
// the first would win. An empty view means that the table has no such entry, and Say takes it as
// the sign to try English.
std::string_view TextIn(std::span<const Entry> entries, CommandText id) {
  const auto found = std::ranges::find(entries, id, &Entry::id);
  return found != entries.end() ? found->text : std::string_view();
}

}  // namespace

// Looks up the text, then copies it into a new string while replacing the placeholders. The values
// are copied too, so the views passed in need to live only until the call returns. A text without
// placeholders, such as kUsage, needs no values.
std::string CommandTexts::Say(CommandText id,
                              std::initializer_list<std::string_view> values) const {
  std::string_view text = TextIn(entries_, id);
  // An entry with an empty text counts as missing as well, so a half-translated table shows
  // English sentences instead of blank lines. For the English texts themselves this second search
  // finds nothing new.
  if (text.empty()) text = TextIn(kEnglish, id);
  std::string said;
  // Room for the text as it stands in the table; longer values make the string grow.
  said.reserve(text.size());
  // Goes byte by byte, which is sound for UTF-8: every byte of a multi-byte character is 0x80 or
  // above and so cannot be taken for a brace or a digit.
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A placeholder is exactly three bytes: an opening brace, one digit from 1 to 9 and a closing
    // brace. The length is checked before text[i + 2] is read, so a text that ends in "{" or "{1"
    // is not read past its end. "{0}" and "{10}" are no placeholders and are copied as they are,
    // which limits a text to nine values.
    const bool placeholder = text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}' &&
                             text[i + 1] >= '1' && text[i + 1] <= '9';
    // The numbers begin at 1 and the values at 0, so "{2}" gives '2' - '1' = 1, the second value.
    // The 0 for ordinary characters is not used, since the next condition tests `placeholder`
    // first.
    const std::size_t index = placeholder ? static_cast<std::size_t>(text[i + 1] - '1') : 0;
    if (placeholder && index < values.size()) {
      // The value goes in as it is and is not searched again: a display name that contains "{2}"
      // appears unchanged. An initializer_list has no index operator, hence the step from begin().
      said += *(values.begin() + index);
      // Skips the digit and the closing brace; the loop's own ++i steps over the opening one. In
      // "{1} on {2}" i goes from 0 to 2, then to 3, the space.
      i += 2;
    } else {
      // Also reached by a placeholder without a value: its three characters are copied one after
      // the other, so a caller that passes too few values shows "{2}" in the message and nothing
      // is read beyond the list.
      said += text[i];
    }
  }
  return said;
}

// Leaves the matching of the language name to LanguageTableFor and only translates its answer into
// command texts. Whichever table it picks for a name it does not know, the command line follows
// it, so the rules for choosing a language are not repeated here.
const CommandTexts& CommandTextsFor(std::u16string_view language) {
  const LanguageTable& menu_texts = LanguageTableFor(language);
  for (const Language& known : kLanguages) {
    // Compares addresses, not contents, so two languages with partly equal menu texts cannot be
    // confused.
    if (&known.menu_texts == &menu_texts) return known.texts;
  }
  // Reached only when the menu table has no row in kLanguages, for instance after a language was
  // added to the menu alone.
  return kEnglishTexts;
}

// Uses the same two steps as StartUp does for the menu, ChooseLanguage and then LanguageTableFor.
// The language is chosen anew on each call; the reference returned stays valid for the whole run,
// whatever becomes of `state`.
const CommandTexts& CommandTextsOf(ProgramState& state) {
  return CommandTextsFor(ChooseLanguage(state));
}

// A view of the constant list: nothing is copied, the pointers are never null, and the caller owns
// none of them.
std::span<const CommandTexts* const> EveryLanguagesCommandTexts() { return kEveryLanguage; }

}  // namespace qozvar
