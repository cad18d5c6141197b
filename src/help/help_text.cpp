/*
 * Holds the built-in Serbian guide and chooses between it and a translated one. The guide is a raw
 * string, so quotes and backslashes in it need no escaping and its line breaks are kept as typed;
 * it starts right after the opening delimiter, which leaves no empty line before the greeting. The
 * same text feeds the help window, which shows it unchanged, and the web page, which finds its
 * headings by their wording. The header must stay included: its extern declaration gives the
 * constant external linkage, which a const at namespace scope would otherwise lack.
 */
#include "help/help_text.hpp"

#include "i18n/catalogue.hpp"

// One command per line ("name: keys."), its explanation on the lines after it.
// No blank lines: the web page makes one paragraph of each section. A line
// that starts with a number, a full stop and a blank is a heading there, so
// explanation lines never start that way.
const std::string_view HELP_TEXT = R"GUIDE(Dobrodošao/la u korisnički vodič za Kelvora.
Kelvora je alatka za osnovno uređivanje video i audio datoteka, namenjena korisnicima čitača ekrana.
Funkcije su pojednostavljene i usmerene na sečenje, spajanje i obradu zvuka.
Svaku radnju prati kratak ton i poruka u dnevniku događaja, koju čitač ekrana izgovara.
Podržani formati:
MP4, MKV, AVI, MOV, VOB, MP3, WAV, FLAC, OGG, AAC, M4A.
VOB je format DVD diskova i potpuno je podržan.
Kako se koristi Kelvora
1. Datoteka meni
Otvori datoteku: Ctrl O.
Otvara audio ili video datoteku. Sve izmene se rade na radnoj kopiji, a original ostaje netaknut dok ne sačuvaš.
Sačuvaj: Ctrl S.
Upisuje izmene iz radne kopije u otvorenu datoteku.
Sačuvaj kao: Ctrl Shift S.
Čuva pod novim imenom. U istom formatu čuva celu datoteku, a u drugom formatu samo deo između markera.
Smanji veličinu fajla: Alt Shift 1.
Pravi manju kopiju označenog dela, ili cele datoteke kada markeri nisu postavljeni.
Možeš izabrati kvalitet ili upisati željenu veličinu u megabajtima.
Zatvori fajl: Ctrl W.
Zatvara datoteku. Ako ima nesačuvanih izmena, Kelvora pita da li da ih sačuva.
Izlaz: Alt F4.
Zatvara program. Stavka Podesi putanju do FFmpeg-a služi kada Kelvora sama ne pronađe FFmpeg.
2. Uređivanje meni
Početni marker: Ctrl Shift Q.
Postavlja početni marker na trenutnu poziciju.
Završni marker: Ctrl Shift E.
Postavlja završni marker na trenutnu poziciju. Deo između dva markera je označeni deo.
Trim: Ctrl T.
Zadržava samo deo između markera, a sve pre i posle njega briše.
Selektuj sve: Ctrl Shift Y.
Stavlja početni marker na početak, a završni na kraj datoteke.
Obriši selektovano: Delete.
Briše deo između markera i spaja ono što je bilo pre i posle njega.
Kopiraj selektovano: Ctrl Shift C.
Kopira označeni deo. Kopiju možeš da zalepiš i u drugu datoteku ili u upravljač datotekama.
Iseci selektovano: Ctrl Shift X.
Kopira označeni deo, pa ga briše iz datoteke.
Zalepi selektovano: Ctrl Shift V.
Lepi kopirani ili isečeni deo na trenutnu poziciju.
Poništi: Ctrl Z.
Poništava poslednju izmenu. Meni Uređivanje uvek kaže koju izmenu će poništiti.
Vrati: Ctrl Y.
Vraća poslednju poništenu izmenu.
Uvećaj označeno: Alt Shift Z.
Uvećava sliku označenog dela, samo za video. Klizačem biraš uvećanje od 1.10 do 3.00 puta.
3. Spajanje meni
Prvo u upravljaču datotekama selektuj i kopiraj datoteku koju želiš da spojiš, ili u Kelvori kopiraj deo sa Ctrl Shift C.
Zalepi na početni marker: Ctrl Shift J.
Ubacuje kopiranu datoteku na mesto početnog markera.
Zalepi na završni marker: Ctrl Shift H.
Ubacuje kopiranu datoteku na mesto završnog markera.
Zalepi na početak datoteke: Ctrl Shift B.
Ubacuje kopiranu datoteku na početak.
Zalepi na kraj datoteke: Ctrl Shift K.
Ubacuje kopiranu datoteku na kraj. Audio se spaja samo sa audiom, a video samo sa videom.
Spoji više datoteka u jednu: Ctrl Shift D.
Za ovo ne treba otvorena datoteka. Sve datoteke izaberi odjednom, redom kojim treba da se spoje,
a zatim izaberi gde da se sačuva nova datoteka. Preporučuje se da sve datoteke budu istog formata.
4. Ubacivanje meni
Dodaj sliku kao pozadinu: Ctrl Shift I.
Stavlja sliku kao pozadinu. Audio datoteka tako postaje video, a videu se slika zamenjuje.
Dodaj tekst: Ctrl Shift T.
Upisuje tekst u sliku. Biraš font, veličinu, boju i položaj teksta.
Dodaj audio podlogu: Ctrl Shift P.
Meša muziku ili drugi zvuk ispod celog snimka. Podešavanje ide u četiri koraka:
A, koliko se podloga stiša dok se govori; B, koliko sekundi podloga svira sama pre snimka;
C, koliko sekundi svira posle snimka; D, dugme Dodaj. Podloga kraća od snimka se ponavlja.
Dodaj titlove: Ctrl Shift F.
Upisuje titlove u sliku. Podržani su SRT, ASS, SSA i VTT.
Biraš font, veličinu, boju i položaj: dole na sredini ili gore na sredini.
5. Greške meni
Ovaj meni služi da tokom slušanja označiš loše delove, a na kraju ih sve obrišeš odjednom.
Označi početak greške: Ctrl Shift N.
Pamti početak lošeg dela na trenutnoj poziciji.
Označi kraj greške: Ctrl Shift M.
Završava grešku. Označene greške se preskaču pri puštanju.
Lista grešaka: Ctrl L.
Prikazuje sve greške. Enter pušta ili zaustavlja izabranu grešku, Alt O je briše, Escape zatvara listu.
Lista se čuva u datoteci Greske.txt pored medijske datoteke i ponovo se učitava kada otvoriš istu datoteku.
Obriši sve greške iz datoteke: Ctrl Shift Delete.
Iseca sve označene greške iz datoteke u jednom prolazu.
6. Oznake meni
Dodaj oznaku: Ctrl Q.
Dodaje oznaku na trenutnu poziciju.
Lista oznaka: Ctrl Shift L.
Prikazuje sve oznake. Enter pušta deo do sledeće oznake ili ga zaustavlja, Alt O briše oznaku, Escape zatvara listu.
Podeli po oznakama: Alt Shift P.
Deli datoteku na oznakama u numerisane delove, u fasciklu koju izabereš.
Obriši sve oznake: Alt Shift M.
Briše sve oznake, a sa njima i njihovu datoteku.
Oznake se čuvaju u datoteci Oznake.txt pored medijske datoteke i ponovo se učitavaju kada otvoriš istu datoteku.
7. Tišine meni
Dodaj tišinu: Ctrl Shift O.
Ubacuje tišinu na trenutnu poziciju. U video datoteku ubacuje crnu sliku sa tišinom.
Dužinu biraš klizačem, od 0.01 do 60.00 sekundi.
Ukloni tišinu: Ctrl Shift G.
Uklanja sve pauze iz cele datoteke. Klizačem biraš najkraću tišinu koja se uklanja, od 0.01 do 60.00 sekundi.
8. Puštanje meni
Pusti ili pauziraj: Razmak.
Pušta zvuk od trenutne pozicije, a drugi pritisak pauzira.
Zaustavi: F5.
Zaustavlja puštanje i vraća poziciju na početak datoteke.
Preslušaj rez: Ctrl P.
Pušta 2 sekunde pre početnog markera i odmah zatim 2 sekunde posle završnog markera: ono što bi ostalo posle brisanja. Bez oba markera ne radi.
Idi na vreme: Ctrl G.
Skače na upisano vreme, u obliku sati:minuti:sekunde, na primer 1:20:30.
Zabeleži poziciju: Ctrl F2.
Pamti trenutnu poziciju u datoteci Obelezivac.txt pored medijske datoteke.
Idi na zabeleženu poziciju: F2.
Vraća na zabeleženu poziciju, a zatim briše tu datoteku.
Gde je kursor: F7.
Kaže trenutnu poziciju, i dok zvuk svira.
Šta je označeno: F8.
Kaže gde su markeri i koliko je dug označeni deo.
O fajlu: F11.
Kaže ime i trajanje datoteke i da li ima nesačuvanih izmena.
Dnevnik događaja i nazad: F6.
Vodi u dnevnik događaja, gde strelicama čitaš ranije poruke. Ponovni F6 vraća nazad.
9. Navigacija meni
1 sekunda unazad: leva strelica.
1 sekunda unapred: desna strelica.
5 sekundi unazad: Ctrl leva strelica.
5 sekundi unapred: Ctrl desna strelica.
30 sekundi unazad: Ctrl Shift leva strelica.
30 sekundi unapred: Ctrl Shift desna strelica.
60 sekundi unazad: Alt leva strelica.
60 sekundi unapred: Alt desna strelica.
Na početak: Ctrl Home.
Na kraj: Ctrl End.
0,1 s unazad uz zvuk: zarez.
Pomera poziciju za desetinku sekunde unazad i pušta 0,2 sekunde koje je korak preskočio.
0,1 s unapred uz zvuk: tačka.
Pomera poziciju za desetinku sekunde unapred i pušta 0,2 sekunde od nove pozicije. Kada držiš taster, čuje se samo poslednji korak.
Jedna slika ili 10 ms unazad: Shift zarez.
U video datoteci korak je jedna slika, u zvučnoj 10 milisekundi. Pozicija se izgovara u desetinkama sekunde.
Jedna slika ili 10 ms unapred: Shift tačka.
Isti korak, unapred.
Prethodni zvuk posle pauze: strelica gore.
Skače na početak prethodne reči ili zvuka posle pauze i kaže koliko je pauza trajala.
Sledeći zvuk posle pauze: strelica dole.
Skače na početak sledeće reči ili zvuka posle pauze. Pauze Kelvora sama pronalazi u pozadini posle otvaranja i posle svake izmene.
Prethodna pauza: Ctrl strelica gore.
Skače na početak prethodne pauze i kaže koliko traje.
Sledeća pauza: Ctrl strelica dole.
Skače na početak sledeće pauze. Na kraju datoteke kaže da dalje pauze nema.
10. Audio efekti meni
Efekti rade na delu između markera, a na celoj datoteci kada markeri nisu postavljeni.
Automatski popravi audio: Ctrl Shift A.
Izmeri zvuk i sam ga popravi: ujednači glasnoću i ukloni šum.
Normalizacija: Ctrl Shift 1.
Dovodi glasnoću na ujednačen, standardni nivo.
Uklanjanje šuma i eha: Ctrl Shift 2.
Uklanja šum i eho, blaže ili jače, po tvom izboru.
Ukloni klik: Ctrl Shift 3.
Uklanja pucketanje i klikove.
Bass boost: Ctrl Shift 4.
Pojačava duboke tonove.
Izjednači glasnoću: Ctrl Shift 5.
Stišava glasne delove i pojačava tihe.
Ubrzaj 1.25 puta: Ctrl Shift 6.
Ubrzaj 1.5 puta: Ctrl Shift 7.
Ubrzaj 2 puta: Ctrl Shift 8.
Ubrzanje ne menja visinu glasa.
Normalna brzina: Ctrl Shift 9.
Izvuci zvuk: Ctrl Shift 0.
Čuva samo zvuk označenog dela u novu datoteku.
Auto-trim tišine na ivicama: Ctrl Shift W.
Seče tišinu na početku i na kraju cele datoteke.
Postepeno utišaj: Ctrl Shift U.
Postepeno pojačaj: Ctrl Shift R.
Stereo u mono: Ctrl F9.
Mono u stereo: Ctrl F10.
11. Video efekti meni
Video efekti uvek rade na celoj datoteci, samo za video.
Auto osvetljenje i kontrast: Alt Shift 2.
Ukloni crne pruge: Alt Shift 3.
Rotacija 90 stepeni: Alt Shift 4.
Rotacija 180 stepeni: Alt Shift 5.
Rotacija 270 stepeni: Alt Shift 6.
Stabilizacija slike: Alt Shift 7.
Smiruje drhtavu sliku.
Automatski ispravi orjentaciju: Alt Shift 8.
Okreće sliku onako kako je telefon zabeležio pri snimanju.
12. Teme meni
Svetla tema i Tamna tema menjaju izgled prozora.
Izbor se pamti i primenjuje pri sledećem pokretanju programa.
Stavka Izgovaraj vreme kao sat bira kako čitač ekrana izgovara vremena u porukama, kao sat ili rečima, na primer 1 min 5 s.
13. Pomoć meni
Tekstualna pomoć: F1.
Otvara ovo uputstvo u prozoru programa. Escape ga zatvara.
Web pomoć: Ctrl F1.
Otvara ovo uputstvo kao web stranicu u pregledaču.
Naslovi na stranici su meniji i saveti, pa se po njima kreće tasterima za naslove čitača ekrana.
Kako se koristi Kelvora i Korisni saveti su naslovi prvog nivoa, a meniji i saveti naslovi drugog nivoa.
Izaberi jezik prikaza: Ctrl F3.
Menja jezik programa: srpski, engleski ili nemački. Izbor se pamti odmah.
Korisni saveti
1. Sečenje, kopiranje i brisanje u audio datotekama su trenutni i bez gubitka kvaliteta.
2. Tok obrade pratiš u procentima, a kraj obrade javlja ton.
Kada isečeš deo, ton se čuje dva puta.
3. Prvo označi sve greške, pa ih obriši odjednom.
Tako obradu čekaš samo jednom.
4. Audio efekte primeni na kraju, pre čuvanja.
5. Obrađena datoteka može biti nešto manja od originala. To je normalno.
6. Sliku kao pozadinu dodaj pre teksta.
Na svetloj pozadini koristi taman tekst, a na tamnoj svetao.
7. Broj redova teksta prilagodi dužini videa.
Vreme se ravnomerno deli na sve redove, pa svaki red kod kratkog videa traje kratko.
8. Za titlove se preporučuje SRT format, veličina fonta od 20 do 28.
Žuta boja dole na sredini se dobro čita.
Titl koji je već ugrađen u video ostaje vidljiv pored novog.
9. Kada dodaješ više datoteka sa titlovima, one ne smeju da se preklapaju u vremenu.
Svaka treba da počne tamo gde se prethodna završava.
Hvala ti što medijske datoteke uređuješ uz pomoć alatke Kelvora.)GUIDE";

// Both forms of the guide get their text here, so they show the same language. The choice is made
// anew on each call from the catalogue loaded at that moment, and nothing is cached: after
// load_language the next call already returns the new guide, while a window that is open keeps the
// text it was built with. Because the result is an own copy, it stays valid when another thread's
// load replaces the catalogue.
std::string get_help_text() {
    // What counts is whether the catalogue has the entry, not what it holds: an entry that is
    // present but empty still replaces the built-in guide. A translated guide has to follow the
    // same line rules as the Serbian one, with numbered section lines such as "1. ..." and the two
    // top headings worded exactly as t() returns them, since the web page recognises headings only
    // by these signs.
    if (auto translated = help_text_override()) return *translated;
    // Reached for Serbian, for which load_language reads no catalogue file, and for another
    // language whose file is missing, cannot be parsed or has no guide entry. In those last cases
    // the interface language and the language of the guide differ: with "de" and no translated
    // guide, the user reads the Serbian text.
    return std::string(HELP_TEXT);
}
