#include "app/RuleSnapshotFrame.h"

#include <cmath>
#include <iterator>
#include <map>
#include <vector>

#include "app/OffscreenPicture.h"
#include "app/RasterImage.h"
#include "graph/Attribute.h"
#include "graph/DirectedGraph.h"
#include "graph/DirectedGraphRule.h"
#include "scene/OVXcamera.h"
#include "scene/OVXcontext.h"
#include "scene/OVXglCurrent.h"
#include "scene/OVXscene.h"
#include "views/GraphView.h"
#include "views/OVXCanvas.h"
#include "views/RenderLock.h"
#include "views/SceneCommands.h"

namespace {

struct HalfSize {
    int width;
    int height;
};
// ORDER: the size codes.
const HalfSize halfSizes[] = {{160, 100}, {320, 200}, {251, 200}, {512, 365}, {640, 480}};

constexpr int windowWidth = 320;
constexpr int windowHeight = 200;
constexpr int repaintMs = 1000;

// ---- numbering the interface ----

// The elements of a list by their place in it.
template <class Element>
std::map<const AttributedObject*, int> placesIn(const List<Element*>& list)
{
    std::map<const AttributedObject*, int> places;
    int i = 0;
    for (auto* n = list.headNode(); n; n = n->next)
        places.emplace(*n->item, i++);
    return places;
}

template <class Element>
std::vector<Element*> elementsOf(const List<Element*>& list)
{
    std::vector<Element*> elements;
    for (auto* n = list.headNode(); n; n = n->next)
        elements.push_back(*n->item);
    return elements;
}

// A copy of a side, or an empty graph for a missing one.
std::unique_ptr<DirectedGraph> copyOf(Graph* side)
{
    DirectedGraph* g = toDirectedGraph(side);
    if (g)
        if (DirectedGraph* copy = toDirectedGraph(g->clone()))
            return std::unique_ptr<DirectedGraph>(copy);
    return std::make_unique<DirectedGraph>();
}

// Gives the element the mark unless it has one.
void addMark(AttributedObject* element, const String& mark)
{
    auto attribute = std::make_unique<StringAttribute>("__mark__", mark);
    if (element->addAttribute(attribute.get()))
        attribute.release();
}

// Marks the copies of the elements of every pair of `pairs` (elements of the
// original sides, found in the copies by their places).
template <class Element>
void markPairs(List<MorphismPair>* pairs, const List<Element*>& left, const List<Element*>& right,
               const List<Element*>& leftCopy, const List<Element*>& rightCopy, int& counter)
{
    const auto leftPlaces = placesIn(left);
    const auto rightPlaces = placesIn(right);
    const std::vector<Element*> leftCopies = elementsOf(leftCopy);
    const std::vector<Element*> rightCopies = elementsOf(rightCopy);
    // In the order the pairs were added, as the rule editor numbers them: the
    // morphism lists the newest first.
    for (auto* n = pairs->tailNode(); n; n = n->prev) {
        const String mark = String(counter++) + ":";
        auto l = leftPlaces.find(n->item->from);
        if (l != leftPlaces.end() && l->second < static_cast<int>(leftCopies.size()))
            addMark(leftCopies[static_cast<std::size_t>(l->second)], mark);
        auto r = rightPlaces.find(n->item->to);
        if (r != rightPlaces.end() && r->second < static_cast<int>(rightCopies.size()))
            addMark(rightCopies[static_cast<std::size_t>(r->second)], mark);
    }
}

}  // namespace

MarkedSides markedSides(DirectedGraphRule* rule)
{
    MarkedSides sides;
    DirectedGraph* left = toDirectedGraph(rule->getLeftHandSide());
    DirectedGraph* right = toDirectedGraph(rule->getRightHandSide());
    sides.left = copyOf(left);
    sides.right = copyOf(right);
    GraphMorphism* interface = rule->getInterface();
    if (!left || !right || !interface)
        return sides;
    int counter = 1;
    markPairs(interface->getVertexPairs(), *left->getVertices(), *right->getVertices(), *sides.left->getVertices(),
              *sides.right->getVertices(), counter);
    markPairs(interface->getEdgePairs(), *left->getEdges(), *right->getEdges(), *sides.left->getEdges(),
              *sides.right->getEdges(), counter);
    return sides;
}

OVXp3 snapshotCameraPosition(const OVXp3& min, const OVXp3& max)
{
    const OVXp3 size = max - min;
    const OVXp3 centre = (min + max) * 0.5;
    // The cosine of 45 radians, as the pictures have always been framed.
    const double distance = size.length() / (2.5 * std::cos(45.0));
    if (std::fabs(max.y) + std::fabs(min.y) < 3.0) {
        const double far = distance + 1.5;
        return -(centre + OVXp3(0.2 * far, 1.1 * far, 0.5 * far));
    }
    return -(centre + OVXp3(0.65 * distance, 0.25 * distance, 1.1 * distance));
}

// ---- the window ----

bool RuleSnapshotFrame::halfSize(int sizeCode, int& width, int& height)
{
    if (sizeCode < 0 || sizeCode >= static_cast<int>(std::size(halfSizes)))
        return false;
    width = halfSizes[sizeCode].width;
    height = halfSizes[sizeCode].height;
    return true;
}

RuleSnapshotFrame::RuleSnapshotFrame(wxFrame* parent)
    : wxFrame(parent, wxID_ANY, "Preview v1", wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX, wxASCII_STR(wxFrameNameStr)),
      m_canvas(nullptr),
      m_view(nullptr)
{
    SetClientSize(windowWidth, windowHeight);
    m_canvas = new OVXCanvas(this, 0, 0, windowWidth, windowHeight);
    m_canvas->setBackgroundColour(OVXcolor::white);
    m_view = new GraphView(new DirectedGraph, m_canvas->getWorld(), m_canvas->getContext());
    m_canvas->Stop();
    m_canvas->Start(repaintMs);
    Show();
}

RuleSnapshotFrame::~RuleSnapshotFrame()
{
    m_canvas->Stop();
    delete m_view;
    m_view = nullptr;
}

void RuleSnapshotFrame::fitCamera()
{
    RenderLock lock(m_canvas->getContext());
    OVXscene* world = m_canvas->getWorld();
    OVXcamera* camera = world->getCamera();
    if (!camera)
        return;
    OVXp3 min, max;
    SceneBounds(world->getRoot(), min, max, 1);
    const OVXp3 position = snapshotCameraPosition(min, max);
    const OVXp3 centre = (min + max) * 0.5;
    camera->setPosition(position);
    camera->setOrientation(position.directionAngles(-centre));
    camera->rotate(OVXp3(0, 90, 0));
}

// The window shows the picture's half at its size (the picture itself does
// not depend on it).
void RuleSnapshotFrame::showSize(int width, int height)
{
    SetClientSize(width, height);
    m_canvas->SetSize(0, 0, width, height);
}

// Gives the view the side, frames it and draws it off screen into the image's
// columns from `column` on.
bool RuleSnapshotFrame::drawSide(std::unique_ptr<DirectedGraph> side, const OVXcolor& background,
                                 RasterImage& image, int column, int width, int height)
{
    bool read = false;
    {
        RenderLock lock(m_canvas->getContext());
        m_canvas->setBackgroundColour(background);
        m_view->setGraph(side.release());
        fitCamera();
        OVXscene* world = m_canvas->getWorld();
        OVXcamera* camera = world->getCamera();
        const int shownWidth = camera->getWidth();
        const int shownHeight = camera->getHeight();
        if (OVXglContextIsCurrent()) {
            OffscreenPicture picture(width, height);
            if (picture.isReady()) {
                world->resize(width, height);
                OVXrender(m_canvas->getContext());
                read = picture.readInto(image, column);
            }
        }
        world->resize(shownWidth, shownHeight);
    }
    m_canvas->OnPaint();
    return read;
}

RasterImage RuleSnapshotFrame::rulePicture(DirectedGraphRule* rule, int sizeCode, const OVXcolor& leftBackground,
                                           const OVXcolor& rightBackground)
{
    int w, h;
    if (!rule || !halfSize(sizeCode, w, h))
        return RasterImage();
    MarkedSides sides;
    {
        // Reading the rule's lists must not overlap a rewriting step that
        // uses the rule (the match search reorders them): a window running a
        // unit is to hold the render lock around its steps.
        RenderLock lock;
        sides = markedSides(rule);
    }
    RasterImage image(2 * w, h, RasterImage::RGB);
    showSize(w, h);
    bool drawn = drawSide(std::move(sides.left), leftBackground, image, 0, w, h);
    drawn = drawSide(std::move(sides.right), rightBackground, image, w, w, h) && drawn;
    return drawn ? image : RasterImage();
}

int RuleSnapshotFrame::renderRule(DirectedGraphRule* rule, const String& file, int sizeCode,
                                  OVXcolor leftBackground, OVXcolor rightBackground, int* reason)
{
    if (reason)
        *reason = 0;
    RasterImage image = rulePicture(rule, sizeCode, leftBackground, rightBackground);
    return !image.isEmpty() && image.save(file.cstr(), RasterImage::PNG, reason) ? 1 : 0;
}

int RuleSnapshotFrame::renderSide(DirectedGraphRule* rule, const String& file, int sizeCode, OVXcolor background,
                                  int* reason)
{
    if (reason)
        *reason = 0;
    int w, h;
    if (!rule || !halfSize(sizeCode, w, h))
        return 0;
    std::unique_ptr<DirectedGraph> side;
    {
        RenderLock lock;
        side = copyOf(rule->getLeftHandSide());
    }
    RasterImage image(w, h, RasterImage::RGB);
    showSize(w, h);
    if (!drawSide(std::move(side), background, image, 0, w, h))
        return 0;
    return image.save(file.cstr(), RasterImage::PNG, reason) ? 1 : 0;
}
