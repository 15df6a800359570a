#include "scene/OVX3rdReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstring>
#include <new>

#include "scene/OVXgeometry.h"
#include "scene/OVXmaterial.h"
#include "scene/OVXpolygon.h"
#include "scene/OVXshape.h"
#include "scene/OVXtexture.h"

// ---- the format ------------------------------------------------------------------------
//
// Token numbers and action numbers below must agree with the switch in
// OVX3rdReader::onAction and with OVX3rdScanner::onToken.

namespace {

enum Token {
    tokComment = 0,
    tokChild = 11,
    tokSibling = 12,
    tokString = 9,
    tokEscape = 10,
};

const char* const kTokens =
    "$COMMENT : 0 = \"*\" {\"$CHAR$\"}.\n"
    "$LVERSION : 1 = \"3rd v1\".\n"
    "$LVERTICES : 2 = \"VERTICES\" | \"vertices\".\n"
    "$LFACES : 3 = \"FACES\" | \"faces\".\n"
    "$LTEXTURE : 4 = \"TEXTURE\" | \"texture\".\n"
    "$LNORMAL : 5 = \"NORMAL\" | \"normal\".\n"
    "$LCHILD : 11 = \"CHILD\" | \"child\".\n"
    "$LSIBLING : 12 = \"SIBLING\" | \"sibling\".\n"
    "$LCOLOR : 13 = \"COLOR\" | \"color\".\n"
    "$LPOSITION : 14 = \"POSITION\" | \"position\".\n"
    "$LORIENTATION : 15 = \"ORIENTATION\" | \"orientation\".\n"
    "$LPIVOT : 16 = \"PIVOT\" | \"pivot\".\n"
    "$LSCALE : 17 = \"SCALE\" | \"scale\".\n"
    "$LCW : 18 = \"CW\" | \"cw\".\n"
    "$LMATERIAL : 19 = \"MATERIAL\" | \"material\".\n"
    "$LAMBIENT : 20 = \"AMBIENT\" | \"ambient\".\n"
    "$LDIFFUSE : 21 = \"DIFFUSE\" | \"diffuse\".\n"
    "$LSPECULAR : 22 = \"SPECULAR\" | \"specular\".\n"
    "$LEMISSION : 23 = \"EMISSION\" | \"emission\".\n"
    "$LSHININESS : 24 = \"SHNININESS\" | \"shininess\".\n"
    "$NUMBER : 7 = [\"\\-\"] DIGITS09 {DIGITS09} [\".\" DIGITS09 {DIGITS09}].\n"
    "$IDENTIFIER : 8 = CHARS.\n"
    "$STRING : 9 = \"\\\"\" {(INTERNAL | \"#\"\")} \"\\\"\".\n"
    "$INTERNAL : 10 = \"\\\\\" \"$CHAR$\".\n"
    "CHARS = LETTER {LETTER | DIGITS09 | \"_\"}.\n"
    "DIGITS09 = \"0-9\".\n"
    "DIGITS19 = \"1-9\".\n"
    "LETTER = \"a-z\"|\"A-Z\".\n"
    ".\n";

const char* const kGrammar =
    "TRD = $LVERSION [{MTDEF}] OBJECT {OBJECT}.\n"
    "OBJECT = $IDENTIFIER <1> [($LCHILD |$LSIBLING) $IDENTIFIER <2>] \"{\" PLACE VERTICES FACES "
    "<12>\"}\".\n"
    "PLACE = [$LPOSITION POINT <13>] [$LORIENTATION POINT <14>] [$LSCALE POINT <16>] "
    "[$LPIVOT POINT <15>].\n"
    "VERTICES = $LVERTICES $NUMBER <3> {VERTEX}.\n"
    "VERTEX = POINT <4> [$LNORMAL POINT <5>] <6>.\n"
    "FACES = $LFACES $NUMBER <7> {FACE}.\n"
    "FACE = $NUMBER <8> {$NUMBER <9>} [$LCW <17>] MATERIAL.\n"
    "POINT = $NUMBER $NUMBER $NUMBER.\n"
    "MATERIAL = ($LCOLOR RGB <10>) | ($LTEXTURE $STRING <11>) | ($LMATERIAL $IDENTIFIER <28>).\n"
    "MTDEF = $LMATERIAL $IDENTIFIER <25> \"{\" (MTSIMPLE | MTTEXTURE) \"}\" <26>.\n"
    "MTSIMPLE = COLOR | (AMBIENT DIFFUSE SPECULAR EMISSION SHININESS <23>).\n"
    "COLOR = $LCOLOR RGB <18>.\n"
    "AMBIENT = $LAMBIENT RGB <19>.\n"
    "DIFFUSE = $LDIFFUSE RGB <20>.\n"
    "SPECULAR = $LSPECULAR RGB <21>.\n"
    "EMISSION = $LEMISSION RGB <22>.\n"
    "SHININESS = $LSHININESS $NUMBER <27>.\n"
    "MTTEXTURE = $LTEXTURE $STRING <24>.\n"
    "RGB = $NUMBER $NUMBER $NUMBER.\n"
    "#TRD..\n";

// Texture flags of .3rd faces: clamped, linearly filtered, decal.
constexpr int kTextureFlags = 5;

// The number at the start of s, the way atof reads the format's numbers
// (digits with an optional sign and fraction), whatever the locale.
double toDouble(const char* s)
{
    double v = 0;
    if (s)
        std::from_chars(s, s + std::strlen(s), v);
    return v;
}

// The whole content of a regular file without 0 bytes; false for anything
// else (a FIFO or device would block or never end) or when it cannot be read.
bool readRegularText(const char* name, std::string& text)
{
    int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok) {
        try {
            text.resize(static_cast<std::size_t>(st.st_size));
        } catch (const std::exception&) {
            ok = false;
        }
    }
    std::size_t got = 0;
    while (ok && got < text.size()) {
        ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n <= 0)
            ok = false;
        else
            got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return ok && text.find('\0') == std::string::npos;
}

void releaseAttribute(OVXattribute* a)
{
    if (a && a->Release() == 0)
        delete a;
}

}  // namespace

const char* OVX3rdReader::tokenDefinitions() { return kTokens; }

const char* OVX3rdReader::grammar() { return kGrammar; }

// ---- scanner ---------------------------------------------------------------------------

int OVX3rdScanner::onToken(int number)
{
    m_accepted++;
    if (number == tokString) {
        text.erase(0, 1);
        text.truncate(text.length() - 1);
    } else if (number == tokEscape && cache) {
        text.append(cache->getChar());
    }
    return number;
}

// ---- reading ---------------------------------------------------------------------------

OVX3rdReader::OVX3rdReader() : OVX3rdReader(nullptr) {}

OVX3rdReader::OVX3rdReader(std::shared_ptr<OVXtextureCache> textures)
    : Parser(&m_scanner), m_textureCache(std::move(textures))
{
    init(kGrammar, kTokens);
}

OVX3rdReader::~OVX3rdReader()
{
    for (MaterialDef* d = m_materials.first(); d; d = m_materials.next())
        releaseAttribute(d->attribute);
    m_materials.clear();
    releaseAttribute(m_material);
    for (auto& named : m_textures)
        releaseAttribute(named.second);
}

bool OVX3rdReader::parseFile(const char* fileName)
{
    std::string text;
    if (!fileName || !readRegularText(fileName, text))
        return false;
    return parseString(text.c_str());
}

bool OVX3rdReader::parseString(const char* text)
{
    if (!text || m_used)
        return false;
    m_used = true;
    bool ok = Parser::parseString(text) && m_claimed == m_scanner.acceptedTokens() &&
              onlyBlanksFollow(text);
    if (!ok)
        discard();
    return ok;
}

// The walk stops after the last object that parses; anything but blanks and
// comments after it (a misplaced material definition, a name the scanner reads
// as a keyword) would otherwise drop the rest of the file unnoticed.
bool OVX3rdReader::onlyBlanksFollow(const char* text)
{
    if (m_lastObjectEnd < 0 || !cache.setString(text))
        return false;
    cache.setPos(m_lastObjectEnd);
    m_scanner.setCache(&cache);
    m_scanner.skipBlanks();
    bool ok = cache.getChar() == '}';
    while (ok) {
        int token = m_scanner.nextToken();
        if (token == tokComment)
            continue;
        ok = token < 0 && cache.eof();
        break;
    }
    m_scanner.setCache(nullptr);
    cache.clearString();
    return ok;
}

void OVX3rdReader::discard()
{
    for (OVXobject** o = m_objects.first(); o; o = m_objects.next())
        delete *o;
    m_objects.clear();
    delete m_polygon;  // releases its attribute
    m_polygon = nullptr;
    delete m_shape;  // with its geometry
    m_shape = nullptr;
    m_geometry = nullptr;
}

// ---- tokens -----------------------------------------------------------------------------

OVXp3 OVX3rdReader::point() const
{
    return OVXp3(toDouble(tokenText(2)), toDouble(tokenText(1)), toDouble(tokenText(0)));
}

OVXcolor OVX3rdReader::color() const
{
    return OVXcolor(toDouble(tokenText(2)), toDouble(tokenText(1)), toDouble(tokenText(0)));
}

bool OVX3rdReader::count(int& n) const
{
    const char* s = tokenText(0);
    if (!s)
        return false;
    // The integer part, as atoi reads it; out of range fails instead of
    // wrapping.
    const char* end = s + std::strlen(s);
    std::from_chars_result r = std::from_chars(s, end, n);
    return r.ec == std::errc();
}

bool OVX3rdReader::countWithin(int& n, int least, long long& total, long long limit) const
{
    if (!count(n) || n < least || n > limit - total)
        return false;
    total += n;
    return true;
}

// ---- semantic actions ------------------------------------------------------------------
//
// TRD      = $LVERSION [{MTDEF}] OBJECT {OBJECT}
// OBJECT   = $IDENTIFIER <1> [($LCHILD | $LSIBLING) $IDENTIFIER <2>]
//            "{" PLACE VERTICES FACES <12> "}"
// PLACE    = [$LPOSITION POINT <13>] [$LORIENTATION POINT <14>]
//            [$LSCALE POINT <16>] [$LPIVOT POINT <15>]
// VERTICES = $LVERTICES $NUMBER <3> {VERTEX}
// VERTEX   = POINT <4> [$LNORMAL POINT <5>] <6>
// FACES    = $LFACES $NUMBER <7> {FACE}
// FACE     = $NUMBER <8> {$NUMBER <9>} [$LCW <17>] MATERIAL
// MATERIAL = ($LCOLOR RGB <10>) | ($LTEXTURE $STRING <11>)
//          | ($LMATERIAL $IDENTIFIER <28>)
// MTDEF    = $LMATERIAL $IDENTIFIER <25> "{" (MTSIMPLE | MTTEXTURE) "}" <26>
// MTSIMPLE = COLOR | (AMBIENT DIFFUSE SPECULAR EMISSION SHININESS <23>)
// COLOR <18>, AMBIENT <19>, DIFFUSE <20>, SPECULAR <21>, EMISSION <22>,
// SHININESS <27>, MTTEXTURE = $LTEXTURE $STRING <24>
//
// ORDER: the numbers are those of kGrammar. Each case first claims the tokens
// its action takes: the ones read since the action before it on every path of
// the grammar (keywords included; POINT and RGB are three numbers each; quoted
// texts such as the braces are read directly, not as tokens; the version mark
// goes to the first action of the file). A count that disagrees with the
// grammar makes every file that reaches the action fail to read.

int OVX3rdReader::onAction(int action)
{
    switch (action) {
    case 1:  // $IDENTIFIER
        return claim(1) && beginObject();
    case 2:  // ($LCHILD | $LSIBLING) $IDENTIFIER
        return claim(2) && setParent();
    case 3:  // $LVERTICES $NUMBER
        return claim(2) && setVertexCount();
    case 4:  // POINT
        return claim(3) && readVertex();
    case 5:  // $LNORMAL POINT
        return claim(4) && readNormal();
    case 6:
        return claim(0) && addVertex();
    case 7:  // $LFACES $NUMBER
        return claim(2) && setFaceCount();
    case 8:  // $NUMBER
        return claim(1) && beginFace();
    case 9:  // $NUMBER
        return claim(1) && addCorner();
    case 10:  // $LCOLOR RGB
        return claim(4) && finishFace(new OVXmaterial(color()));
    case 11:  // $LTEXTURE $STRING
        return claim(2) && finishFace(texture());
    case 12:
        return claim(0) && endObject();
    case 13:  // $LPOSITION POINT
        return claim(4) && setPlacement(m_position, m_hasPosition);
    case 14:  // $LORIENTATION POINT
        return claim(4) && setPlacement(m_orientation, m_hasOrientation);
    case 15:  // $LPIVOT POINT
        return claim(4) && setPlacement(m_pivot, m_hasPivot);
    case 16:  // $LSCALE POINT
        return claim(4) && setPlacement(m_scale, m_hasScale);
    case 17:  // $LCW
        return claim(1) && turnFace();
    case 18:  // $LCOLOR RGB
        return claim(4) && defineMaterial(new OVXmaterial(color()));
    case 19:  // $LAMBIENT RGB
        return claim(4) && setColor(m_ambient);
    case 20:  // $LDIFFUSE RGB
        return claim(4) && setColor(m_diffuse);
    case 21:  // $LSPECULAR RGB
        return claim(4) && setColor(m_specular);
    case 22:  // $LEMISSION RGB
        return claim(4) && setColor(m_emission);
    case 23:
        return claim(0) &&
               defineMaterial(new OVXmaterial(m_ambient, m_diffuse, m_specular, m_emission, m_shininess));
    case 24:  // $LTEXTURE $STRING
        return claim(2) && defineMaterial(texture());
    case 25:  // $LMATERIAL $IDENTIFIER
        return claim(2) && beginMaterial();
    case 26:
        return claim(0) && endMaterial();
    case 27:  // $LSHININESS $NUMBER
        return claim(2) && setShininess();
    case 28:  // $LMATERIAL $IDENTIFIER
        return claim(2) && useMaterial();
    default:
        return 0;
    }
}

// A rule that fails after reading some tokens keeps them read, and inside a
// repetition or an option the walk goes on without them: every token accepted
// must have been claimed by the actions.
bool OVX3rdReader::claim(int tokens)
{
    if (m_claimed == 0)
        tokens++;  // the version mark
    m_claimed += tokens;
    return m_claimed == m_scanner.acceptedTokens();
}

// A material definition begun and never finished (here, and at the next
// definition) or a face begun and never finished (at the next face and at the
// end of the object) was dropped by the walk together with what it read.
int OVX3rdReader::beginObject()
{
    if (m_defining)
        return 0;
    m_faceNormals = 1;
    m_hasPosition = m_hasOrientation = m_hasPivot = m_hasScale = 0;
    m_parentRelation = 0;
    m_shape = new OVXshape();
    m_shape->setName(tokenText(0));
    m_geometry = new OVXgeometry();
    m_shape->setGeometry(m_geometry);
    m_geometry->beginEdit();
    m_counter = 0;
    return 1;
}

int OVX3rdReader::setParent()
{
    const char* keyword = tokenText(1);
    m_parentRelation = keyword && (keyword[0] == 'C' || keyword[0] == 'c') ? tokChild : tokSibling;
    m_parentName = tokenText(0);
    return 1;
}

int OVX3rdReader::setPlacement(OVXp3& value, int& given)
{
    value = point();
    given = 1;
    return 1;
}

int OVX3rdReader::setVertexCount()
{
    int n;
    return countWithin(n, 0, m_vertices, m_countLimit) && m_geometry->setVertexCount(n);
}

int OVX3rdReader::readVertex()
{
    m_point = point();
    m_normal = OVXp3();
    return 1;
}

int OVX3rdReader::readNormal()
{
    m_faceNormals = 0;
    m_normal = point();
    return 1;
}

int OVX3rdReader::addVertex()
{
    m_geometry->setVertex(m_counter++, m_point, m_normal);  // surplus vertices are dropped
    return 1;
}

int OVX3rdReader::setFaceCount()
{
    int n;
    m_counter = 0;
    return countWithin(n, 0, m_faces, m_countLimit) && m_geometry->setPolygonCount(n);
}

int OVX3rdReader::beginFace()
{
    int n;
    if (m_polygon || !countWithin(n, 1, m_corners, 4LL * m_countLimit))
        return 0;
    m_polygon = new (std::nothrow) OVXpolygon(n);
    m_corner = 0;
    return m_polygon != nullptr;
}

int OVX3rdReader::addCorner()
{
    int index;
    if (!count(index) || m_corner >= m_polygon->getVertexCount() || index < 0 ||
        index >= m_geometry->getVertexCount())
        return 0;
    m_polygon->setVertex(m_corner++, m_geometry->getVertex(index));
    return 1;
}

// Takes over a (a fresh attribute, or a definition's, shared).
int OVX3rdReader::finishFace(OVXattribute* a)
{
    OVXpolygon* p = m_polygon;
    if (m_corner != p->getVertexCount()) {
        a->AddRef();
        releaseAttribute(a);  // a fresh attribute dies here, a shared one lives on
        return 0;
    }
    p->setAttribute(a);
    if (m_faceNormals == 1)
        p->setNormal(p->computeNormal());
    m_polygon = nullptr;
    if (!m_geometry->setPolygon(m_counter++, p))
        delete p;  // surplus faces are dropped
    return 1;
}

// CW: the corners are given clockwise; turn them round.
int OVX3rdReader::turnFace()
{
    int n = m_polygon->getVertexCount();
    for (int j = 0; j < n / 2; j++) {
        OVXvertex* a = m_polygon->getVertex(j);
        m_polygon->setVertex(j, m_polygon->getVertex(n - 1 - j));
        m_polygon->setVertex(n - 1 - j, a);
    }
    return 1;
}

int OVX3rdReader::setColor(OVXcolor& value)
{
    value = color();
    return 1;
}

int OVX3rdReader::setShininess()
{
    m_shininess = toDouble(tokenText(0));
    return 1;
}

int OVX3rdReader::beginMaterial()
{
    if (m_defining)
        return 0;
    m_materialName = tokenText(0);
    m_defining = true;
    return 1;
}

int OVX3rdReader::endMaterial()
{
    m_defining = false;
    if (!m_material || !m_materials.prepend(MaterialDef{m_materialName, m_material, 0}))
        return 0;
    m_material = nullptr;  // the list holds its reference now
    return 1;
}

int OVX3rdReader::useMaterial()
{
    String name(tokenText(0));
    for (MaterialDef* d = m_materials.first(); d; d = m_materials.next())
        if (d->name == name) {
            d->uses++;
            return finishFace(d->attribute);
        }
    return 0;
}

// A texture decodes its image when it is made: a file named by many faces (or
// by every face of a large object) is decoded once. The table of names spares
// the cache (which opens the file to know it) every face after the first that
// writes the name alike.
OVXattribute* OVX3rdReader::texture()
{
    const char* name = tokenText(0);
    std::string file(name ? name : "");
    OVXtexture*& t = m_textures[file];
    if (!t) {
        if (!m_textureCache)
            m_textureCache = OVXtextureCache::create();
        t = m_textureCache->texture(String(file.c_str()), kTextureFlags);
        t->AddRef();
    }
    return t;
}

int OVX3rdReader::defineMaterial(OVXattribute* a)
{
    a->AddRef();
    releaseAttribute(m_material);
    m_material = a;
    return 1;
}

int OVX3rdReader::endObject()
{
    if (m_polygon)
        return 0;
    m_lastObjectEnd = getCache()->getPos();
    m_geometry->endEdit();
    OVXshape* s = m_shape;
    if (m_hasPosition)
        s->setPosition(m_position);
    if (m_hasOrientation)
        s->setOrientation(m_orientation);
    if (m_hasPivot)
        s->setPivot(m_pivot);
    s->setScale(m_hasScale ? m_scale : OVXp3::one);
    // No action after this one reads a token of this object: the scanner
    // need not keep them (it would keep every token of the file).
    m_scanner.clearHistory();
    return placeObject(s) ? 1 : 0;
}

// A parent is the object the format's search over the objects made so far
// meets first with the parent's name; the table of names knows it without a
// search, so that a long CHILD chain reads in linear time.
// Once the object hangs in the trees it is no longer the reader's current
// one: a failure after that leaves it to discard() with the rest.
bool OVX3rdReader::placeObject(OVXshape* s)
{
    OVXobject* parent = nullptr;
    bool asSibling = m_parentRelation == tokSibling;
    if (m_parentRelation == 0) {
        if (!m_objects.prepend(s))
            return false;
        if (m_objects.count() > 1)
            m_single = 0;
    } else {
        parent = m_parents.find(m_parentName);
        if (!parent || !parent->attach(s, asSibling ? 1 : 0, 0))
            return false;
    }
    m_shape = nullptr;
    m_geometry = nullptr;
    try {
        if (!parent) {
            m_parents.addTopLevel(s);
            return true;
        }
        return m_parents.addBelow(s, parent, asSibling);
    } catch (const std::bad_alloc&) {
        return false;
    }
}
