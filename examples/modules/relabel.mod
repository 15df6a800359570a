% Relabels every vertex labelled a as b, one rewriting step per vertex.
module relabel
graph class : DirectedGraph
exports
	transformation unit all
realized by
	transformation unit all
	initial :
	body :
		apply as long as possible relabel.mark
	terminal : (!relabel.mark)
	end
end.
