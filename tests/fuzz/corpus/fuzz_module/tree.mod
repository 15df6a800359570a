% The growth of a binary tree: every leaf whose depth n is below the tree's
% depth d grows two children (rule tree/grow.drl), as long as possible.
module m
graph class : DirectedGraph
exports
	transformation unit full
realized by
	transformation unit full
	initial : (vertices == 1 && r)
	body :
		apply as long as possible r
	terminal : (!r)
	end
end.
