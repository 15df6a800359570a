% Relabels every vertex labelled a as b, one rewriting step per vertex.
module m
graph class : DirectedGraph
exports
	transformation unit all
realized by
	transformation unit all
	initial :
	body :
		apply as long as possible r
	terminal : (!r)
	end
end.
