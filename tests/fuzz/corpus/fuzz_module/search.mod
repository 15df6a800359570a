module m
graph class : DirectedGraph
exports
	transformation unit u
realized by
	transformation unit u
	initial :
	body :
		apply once w;
		apply as long as possible x < r
	terminal :
	end
end.
