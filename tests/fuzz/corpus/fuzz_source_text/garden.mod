% A garden: seeds sprout and grow leaves until the garden has twelve plants
% and leaves, the leaves bloom and wilt into seeds, and some of these sprout
% again. Shows call, while, if, random ("|") and ordered ("<") choice, and the
% conditions of the DirectedGraph handler: the counts vertices and edges, and
% rule names, which hold when the rule has a match. The call needs the
% function library zxcalltest.so (built with the tests).
module garden
graph class : DirectedGraph
exports
	transformation unit tend
realized by
	transformation unit sprout
	initial : (garden.seedling)
	body :
		apply once garden.seedling
	terminal :
	end;
	transformation unit tend
	initial : (vertices > 0 && edges == 0)
	body :
		call zxcalltest.addVertex;
		while (vertices < 12 && garden.seedling || vertices < 12 && garden.grow) do
			apply once garden.seedling | garden.grow
		end;
		if (edges > 3) then
			apply as long as possible garden.bloom < garden.wilt
		else
			apply once garden.seedling
		end;
		apply 2 times sprout | garden.wilt
	terminal : (vertices >= 12 && !garden.wilt)
	end
end.
