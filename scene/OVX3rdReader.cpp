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

OVX3rdReader::OVX3rdReader() : Parser(&m_scanner) { init(kGrammar, kTokens); }

OVX3rdReader::~OVX3rdReader()
{
    for (MaterialDef* d = m_materials.first(); d; d = m_materials.next())
        releaseAttribute(d->attribute);
    m_materials.clear();
    releaseAttribute(m_material);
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

namespace {

// The tokens each action takes: the ones read since the action before it on
// every path of the grammar (keywords included; the version mark goes to the
// first action of the file). Must agree with the grammar above.
constexpr int kTokensTaken[29] = {
    0,
    1, 2, 2, 3, 4, 0, 2, 1, 1, 4,  // 1..10
    2, 0, 4, 4, 4, 4, 1, 4, 4, 4,  // 11..20
    4, 4, 0, 2, 2, 0, 2, 2,        // 21..28
};

}  // namespace

bool OVX3rdReader::tokensClaimed(int action)
{
    long taken = action >= 1 && action <= 28 ? kTokensTaken[action] : 0;
    if (m_claimed == 0)
        taken++;  // the version mark
    m_claimed += taken;
    return m_claimed == m_scanner.acceptedTokens();
}

int OVX3rdReader::onAction(int action)
{
    if (!tokensClaimed(action))
        return 0;
    // A face or material definition begun and never finished was dropped by
    // the walk together with what it read.
    if ((m_polygon && (action == 8 || action == 12)) || (m_defining && (action == 1 || action == 25)))
        return 0;
    switch (action) {
    case 1:
        return beginObject();
    case 2: {
        const char* keyword = tokenText(1);
        m_parentRelation = keyword && (keyword[0] == 'C' || keyword[0] == 'c') ? tokChild : tokSibling;
        m_parentName = tokenText(0);
        return 1;
    }
    case 3: {
        int n;
        return countWithin(n, 0, m_vertices, m_countLimit) && m_geometry->setVertexCount(n);
    }
    case 4:
        m_point = point();
        m_normal = OVXp3();
        return 1;
    case 5:
        m_faceNormals = 0;
        m_normal = point();
        return 1;
    case 6:
        m_geometry->setVertex(m_counter++, m_point, m_normal);  // surplus vertices are dropped
        return 1;
    case 7: {
        int n;
        m_counter = 0;
        return countWithin(n, 0, m_faces, m_countLimit) && m_geometry->setPolygonCount(n);
    }
    case 8: {
        int n;
        if (!countWithin(n, 1, m_corners, 4LL * m_countLimit))
            return 0;
        m_polygon = new (std::nothrow) OVXpolygon(n);
        m_corner = 0;
        return m_polygon != nullptr;
    }
    case 9:
        return addCorner();
    case 10:
        return finishFace(new OVXmaterial(color()));
    case 11:
        return finishFace(new OVXtexture(String(tokenText(0)), kTextureFlags));
    case 12:
        m_lastObjectEnd = getCache()->getPos();
        return endObject();
    case 13:
        m_position = point();
        m_hasPosition = 1;
        return 1;
    case 14:
        m_orientation = point();
        m_hasOrientation = 1;
        return 1;
    case 15:
        m_pivot = point();
        m_hasPivot = 1;
        return 1;
    case 16:
        m_scale = point();
        m_hasScale = 1;
        return 1;
    case 17: {
        // CW: the corners are given clockwise; turn them round.
        int n = m_polygon->getVertexCount();
        for (int j = 0; j < n / 2; j++) {
            OVXvertex* a = m_polygon->getVertex(j);
            m_polygon->setVertex(j, m_polygon->getVertex(n - 1 - j));
            m_polygon->setVertex(n - 1 - j, a);
        }
        return 1;
    }
    case 18:
        setDefinedMaterial(new OVXmaterial(color()));
        return 1;
    case 19:
        m_ambient = color();
        return 1;
    case 20:
        m_diffuse = color();
        return 1;
    case 21:
        m_specular = color();
        return 1;
    case 22:
        m_emission = color();
        return 1;
    case 23:
        setDefinedMaterial(new OVXmaterial(m_ambient, m_diffuse, m_specular, m_emission, m_shininess));
        return 1;
    case 24:
        setDefinedMaterial(new OVXtexture(String(tokenText(0)), kTextureFlags));
        return 1;
    case 25:
        m_materialName = tokenText(0);
        m_defining = true;
        return 1;
    case 26:
        m_defining = false;
        if (!m_material || !m_materials.prepend(MaterialDef{m_materialName, m_material, 0}))
            return 0;
        m_material = nullptr;  // the list holds its reference now
        return 1;
    case 27:
        m_shininess = toDouble(tokenText(0));
        return 1;
    case 28:
        return useMaterial();
    default:
        return 0;
    }
}

int OVX3rdReader::beginObject()
{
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

void OVX3rdReader::setDefinedMaterial(OVXattribute* a)
{
    a->AddRef();
    releaseAttribute(m_material);
    m_material = a;
}

OVXobject* OVX3rdReader::findParent() const
{
    for (auto* n = m_objects.headNode(); n; n = n->next)
        if (OVXobject* hit = (*n->item)->findByName(m_parentName))
            return hit;
    return nullptr;
}

int OVX3rdReader::endObject()
{
    m_geometry->endEdit();
    OVXshape* s = m_shape;
    if (m_hasPosition)
        s->setPosition(m_position);
    if (m_hasOrientation)
        s->setOrientation(m_orientation);
    if (m_hasPivot)
        s->setPivot(m_pivot);
    s->setScale(m_hasScale ? m_scale : OVXp3::one);
    if (m_parentRelation == 0) {
        if (!m_objects.prepend(s))
            return 0;
        if (m_objects.count() > 1)
            m_single = 0;
    } else {
        OVXobject* parent = findParent();
        if (!parent || !parent->attach(s, m_parentRelation == tokSibling ? 1 : 0, 0))
            return 0;
    }
    m_shape = nullptr;
    m_geometry = nullptr;
    return 1;
}
